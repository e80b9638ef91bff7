#pragma once
// The debug log: while active, the program's and Qt's log messages go to a
// file, at most SizeLimit entries (the oldest are dropped). Saved to the file
// automatically after every entry.

#include <QString>
#include <QStringList>

class TLogFile {
public:
    explicit TLogFile(int SizeLimit = 10000);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    void SetFileName(const QString& FileName);
    QString FileName() const { return fFileName; }
    // Active installs the message handler that records Qt's log messages.
    void SetActive(bool Active);
    bool Active() const { return fActive; }
    void SetAutoSave(bool AutoSave) { fAutoSave = AutoSave; }
    int SizeLimit() const { return fSizeLimit; }
    int Count() const;
    void Add(const QString& Entry);

private:
    void Save();
    QString fFileName;
    bool fActive = false;
    bool fAutoSave = false;
    int fSizeLimit;
    QStringList fEntries;
};
