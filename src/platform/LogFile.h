#pragma once
// The debug log: while active, the program's and Qt's log messages go to a
// file, at most SizeLimit entries (the oldest are dropped). Saved to the file
// automatically after every entry, by appending it. Safe to use from any thread.

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The program's own messages: warnings always reach Qt's log; information
// (start-up, settings read and written, output opened, streams ended) only
// while a log is active.
Q_DECLARE_LOGGING_CATEGORY(lcLumora)

class TLogFile {
public:
    explicit TLogFile(int SizeLimit = 10000);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    void SetFileName(const QString& FileName);
    QString FileName() const;
    // Active installs the message handler that records Qt's log messages,
    // and lets the program's information through (lcLumora).
    void SetActive(bool Active);
    bool Active() const { return fActive; }
    void SetAutoSave(bool AutoSave);
    int SizeLimit() const { return fSizeLimit; }
    int Count() const;
    void Add(const QString& Entry);

    // The entries, oldest first.
    QStringList Entries() const;

private:
    static void MessageHandler(QtMsgType Type, const QMessageLogContext& Context,
                               const QString& Message);
    void SaveLocked();
    void AppendLocked(const QString& Entry);

    // Qt has one message handler per process and calls it as a plain function,
    // so the log that receives the messages is found here. Only one log can be
    // active at a time; activating another one deactivates this one first.
    static TLogFile* fActiveLog;
    static QtMessageHandler fPreviousHandler;
    static QMutex fActiveMutex; // guards the two above against logging threads

    mutable QMutex fMutex; // guards the entries, the file name and the file
    QString fFileName;
    bool fActive = false;
    bool fAutoSave = false;
    int fSizeLimit;
    QStringList fEntries;
    // The file holds exactly the entries, so the next one can be appended.
    bool fFileWhole = false;
};
