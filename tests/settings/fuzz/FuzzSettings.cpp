// Fuzz target of the settings reader: any bytes are read as the settings file
// would be, saved, read back and saved again. The two saves must be byte for
// byte the same, and nothing may crash or trip a sanitizer on the way.
#include "output/OutputEngine.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QDomDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One window for the whole run: building it per input would measure Qt.
struct TFuzzWindow {
    QTemporaryDir Config;
    QApplication* App = nullptr;
    TfmMain* Main = nullptr;
};

TFuzzWindow* Window = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Window = new TFuzzWindow;
    // Never the operator's own settings folder.
    qputenv("XDG_CONFIG_HOME", Window->Config.path().toLocal8Bit());
    Window->App = new QApplication(*Argc, *Argv);
    Window->Main = new TfmMain;
    // Nothing is sent: loaded values may name any host and universes.
    Window->Main->Engine->EndStreamsAndStop(std::chrono::milliseconds(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Larger files are refused before they are parsed.
    if (Size > size_t(MaxSettingsFileBytes))
        return 0;
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TfmMain& Main = *Window->Main;
    QDomDocument Document;
    if (!ParseSettingsDocument(Bytes, Document, nullptr))
        return 0;
    Main.ReadSettingsDocument(Document);
    const QByteArray First = Main.SettingsBytes();

    QDomDocument Again;
    QString Error;
    if (!ParseSettingsDocument(First, Again, &Error)) {
        std::fprintf(stderr, "a saved file does not read back: %s\n%s\n", qPrintable(Error),
                     First.constData());
        std::abort();
    }
    Main.ReadSettingsDocument(Again);
    const QByteArray Second = Main.SettingsBytes();
    if (Second != First) {
        std::fprintf(stderr, "two saves differ:\n%s\n----\n%s\n", First.constData(),
                     Second.constData());
        std::abort();
    }
    return 0;
}
