#include "rules/CommandLine.h"
#include "platform/VersionInfo.h"

#include <QCommandLineParser>
#include <QFileInfo>

bool HasDebugSwitch(const QStringList& Arguments) {
    for (qsizetype i = 1; i < Arguments.size(); ++i)
        if (Arguments[i].contains(QLatin1String("-debug"), Qt::CaseSensitive))
            return true;
    return false;
}

TCommandLine ReadCommandLine(const QStringList& Arguments) {
    QCommandLineParser Parser;
    // One dash or two, as the platform's own options and "-debug" are written.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(QStringLiteral(
        "Lumora Test Source: puts known DMX512 levels onto an sACN (E1.31) network."));
    const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption Version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    Parser.addOption(Help);
    Parser.addOption(Version);
    // Listed, never parsed: the switch is any argument that contains "-debug"
    // (HasDebugSwitch), which no option definition can express.
    Parser.addPositionalArgument(
        QStringLiteral("-debug"),
        QStringLiteral("Write the program's log messages to debug.log in the settings folder.\n"
                       "Any argument that contains \"-debug\" does the same."),
        QStringLiteral("[-debug]"));
    // The options Qt's application object takes for itself, so that they are
    // no error here: the command line is read before that object exists, as
    // it needs a display and help, version and errors do not.
    for (const char* Name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "display",
          "name", "session", "style", "stylesheet"}) {
        QCommandLineOption QtOption(QString::fromLatin1(Name), QString(), QStringLiteral("value"));
        QtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(QtOption);
    }
    for (const char* Name : {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"}) {
        QCommandLineOption QtOption(QString::fromLatin1(Name));
        QtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(QtOption);
    }

    const QString Program =
        Arguments.isEmpty() ? QStringLiteral("lumora") : QFileInfo(Arguments[0]).fileName();
    QStringList Rest{Program};
    for (qsizetype i = 1; i < Arguments.size(); ++i)
        if (!Arguments[i].contains(QLatin1String("-debug"), Qt::CaseSensitive))
            Rest << Arguments[i];
    // Unknown options still leave the known ones set.
    const bool Parsed = Parser.parse(Rest);

    // Without an application object the parser cannot name the program.
    QString HelpText = Parser.helpText();
    HelpText.replace(0, HelpText.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: ") + Program + QStringLiteral(" [options] [-debug]"));

    TCommandLine Result;
    if (Parser.isSet(Help)) {
        Result.Action = TCommandLine::clHelp;
        Result.Text = HelpText;
    } else if (Parser.isSet(Version)) {
        Result.Action = TCommandLine::clVersion;
        Result.Text = TVersionInfo::ProductName() + QLatin1Char(' ') + TVersionInfo::FileVersion() +
                      QLatin1Char('\n');
    } else if (!Parsed) {
        Result.Action = TCommandLine::clError;
        Result.Text =
            Program + QStringLiteral(": ") + Parser.errorText() + QStringLiteral("\n\n") + HelpText;
    }
    return Result;
}
