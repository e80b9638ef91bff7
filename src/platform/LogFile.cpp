#include "platform/LogFile.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

Q_LOGGING_CATEGORY(lcLumora, "lumora", QtWarningMsg)

TLogFile* TLogFile::fActiveLog = nullptr;
QtMessageHandler TLogFile::fPreviousHandler = nullptr;
QMutex TLogFile::fActiveMutex;

namespace {

QString TypeName(QtMsgType Type) {
    switch (Type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtInfoMsg:
        return QStringLiteral("Info");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    }
    return QStringLiteral("Message");
}

// Set while this thread is inside the handler, so that a message raised while
// recording a message is passed on instead of recursing into the log.
thread_local bool InHandler = false;

} // namespace

TLogFile::TLogFile(int SizeLimit) : fSizeLimit(qMax(1, SizeLimit)) {}

TLogFile::~TLogFile() {
    SetActive(false);
}

void TLogFile::SetFileName(const QString& FileName) {
    QMutexLocker Lock(&fMutex);
    fFileName = FileName;
    fFileWhole = false;
}

QString TLogFile::FileName() const {
    QMutexLocker Lock(&fMutex);
    return fFileName;
}

void TLogFile::SetAutoSave(bool AutoSave) {
    QMutexLocker Lock(&fMutex);
    fAutoSave = AutoSave;
}

void TLogFile::SetActive(bool Active) {
    QMutexLocker Lock(&fActiveMutex);
    if (Active == fActive)
        return;
    if (Active) {
        if (fActiveLog) {
            // Hand the handler over: the other log stops receiving.
            fActiveLog->fActive = false;
        } else {
            fPreviousHandler = qInstallMessageHandler(&TLogFile::MessageHandler);
        }
        fActiveLog = this;
    } else {
        qInstallMessageHandler(fPreviousHandler);
        fPreviousHandler = nullptr;
        fActiveLog = nullptr;
    }
    fActive = Active;
    QLoggingCategory::setFilterRules(Active ? QStringLiteral("lumora.info=true") : QString());
}

int TLogFile::Count() const {
    QMutexLocker Lock(&fMutex);
    return int(fEntries.size());
}

QStringList TLogFile::Entries() const {
    QMutexLocker Lock(&fMutex);
    return fEntries;
}

void TLogFile::Add(const QString& Entry) {
    QMutexLocker Lock(&fMutex);
    fEntries.append(Entry);
    bool Dropped = false;
    while (fEntries.size() > fSizeLimit) {
        fEntries.removeFirst();
        Dropped = true;
    }
    if (!fAutoSave || fFileName.isEmpty())
        return;
    // An entry costs one line appended, whichever thread logs it; the whole
    // file is written only when it is new to this log or entries were dropped.
    if (Dropped || !fFileWhole)
        SaveLocked();
    else
        AppendLocked(Entry);
}

void TLogFile::SaveLocked() {
    QFile File(fFileName);
    fFileWhole = false;
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream Out(&File);
    for (const QString& Entry : std::as_const(fEntries))
        Out << Entry << '\n';
    Out.flush();
    fFileWhole = File.error() == QFileDevice::NoError;
}

void TLogFile::AppendLocked(const QString& Entry) {
    QFile File(fFileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        fFileWhole = false;
        return;
    }
    QTextStream Out(&File);
    Out << Entry << '\n';
    Out.flush();
    // A failed line is made good by writing the whole file next time.
    fFileWhole = File.error() == QFileDevice::NoError;
}

void TLogFile::MessageHandler(QtMsgType Type, const QMessageLogContext& Context,
                              const QString& Message) {
    if (InHandler) {
        // This thread already holds fActiveMutex further up the stack.
        if (fPreviousHandler)
            fPreviousHandler(Type, Context, Message);
        return;
    }
    InHandler = true;
    QtMessageHandler Previous = nullptr;
    {
        QMutexLocker Lock(&fActiveMutex);
        Previous = fPreviousHandler;
        if (fActiveLog)
            fActiveLog->Add(QDateTime::currentDateTime().toString(Qt::ISODateWithMs) +
                            QLatin1Char(' ') + TypeName(Type) + QStringLiteral(": ") + Message);
    }
    if (Previous)
        Previous(Type, Context, Message);
    InHandler = false;
}
