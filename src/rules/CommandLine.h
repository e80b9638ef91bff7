#pragma once
// What the command line asks for, read before any window exists.

#include <QString>
#include <QStringList>

// Whether the debug switch is given. Arguments are the command line as the
// application holds it, the program first; any later argument that contains
// "-debug", in this case, is the switch.
bool HasDebugSwitch(const QStringList& Arguments);

// What the command line asks for before any window exists.
struct TCommandLine {
    enum TAction { clStart, clHelp, clVersion, clError };
    TAction Action = clStart;
    // The help or version text for standard output, or the error and the
    // usage for standard error; empty for clStart.
    QString Text;
    // The exit status when the program ends without starting: 2 for an
    // error, 0 otherwise.
    int ExitCode() const { return Action == clError ? 2 : 0; }
};

// Reads the command line as the program was given it (the program first,
// the platform's options such as -platform or -style still in it).
// "--help"/"-h" and "--version"/"-v" are answered, an unknown option is an
// error; arguments holding the debug switch are left to HasDebugSwitch, and
// other arguments are ignored. Help and version win over an error.
TCommandLine ReadCommandLine(const QStringList& Arguments);
