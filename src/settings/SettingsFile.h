#pragma once
// Access to the values of the settings file, one element at a time, and the
// serialisation of the document in the file's own layout.

#include "acn/SACNSender.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>
#include <optional>

// Appends a child element Name whose text is Value; false on any error.
bool AddChildInteger(QDomElement& Element, const QString& Name, int32_t Value);
// The first child element Name read as an integer; Default when there is none
// or its text is not one.
int32_t ReadChildInteger(const QDomElement& Element, const QString& Name, int32_t Default);
void AddIntegerAttribute(QDomElement& Element, const QString& Name, int32_t Value);
// Written as "-1" for true and "0" for false.
void AddBooleanAttribute(QDomElement& Element, const QString& Name, bool Value);
int32_t ReadIntegerAttribute(const QDomElement& Element, const QString& Name, int32_t Default);
bool ReadBooleanAttribute(const QDomElement& Element, const QString& Name, bool Default);

// The text of a stored integer as a signed 32-bit value, or Default.
int32_t ParseStoredInteger(const QString& Text, int32_t Default);
// A stored boolean: a number is false when zero and true otherwise; else
// "True" or "False" in any letter case; else Default.
bool ParseStoredBoolean(const QString& Text, bool Default);

// The bytes of the file: the declaration, then one element per line indented
// by two spaces per level, CR LF line breaks. Attributes keep the order in
// which the settings writer adds them.
QByteArray SettingsDocumentBytes(const QDomDocument& Document);

// A settings file holds a few hundred bytes and three levels of elements:
// about 25 elements, 30 attributes (6 on one element) and no other markup
// than comments a hand may add. Anything far beyond that is refused unread,
// as a malformed file is: the DOM's time grows with the square of the nesting
// depth, and the XML reader's with the square of the attributes of one
// element; within these bounds any file up to the size limit reads in a time
// that grows no faster than the file.
constexpr qint64 MaxSettingsFileBytes = qint64(1024) * 1024;
constexpr int MaxSettingsDepth = 32;
constexpr int MaxSettingsElements = 1024;
constexpr int MaxSettingsAttributesPerElement = 64;
constexpr int MaxSettingsAttributes = 1024;
// Every node: elements, texts, comments, processing instructions, CDATA
// sections and declarations.
constexpr int MaxSettingsNodes = 8192;
// References to entities other than the five predefined ones (a file written
// by the program holds none); each expands to at most 4096 characters.
constexpr int MaxSettingsEntityReferences = 256;

// Parses the bytes of a settings file; false, with the reason in *Error, when
// they are not well-formed XML or go beyond one of the bounds above (the
// document element is level 1). The caller keeps to MaxSettingsFileBytes.
bool ParseSettingsDocument(const QByteArray& Bytes, QDomDocument& Document, QString* Error);

// Moves the settings file (or whatever stands under its name) aside to the
// first free name of "<name>.bad", "<name>.bad.1" .. "<name>.bad.99", never
// over another file. The new name, or empty (with the reason in *Error).
QString SetSettingsFileAside(const QString& FileName, QString* Error);

// The CID as a UUID in its text form, lower case, without braces.
QString CIDText(const TACNCID& CID);
// A CID stored as a UUID's text; nothing for other text or the nil UUID.
std::optional<TACNCID> ParseCID(const QString& Text);
bool IsNilCID(const TACNCID& CID);
// A new random CID, a UUID of version 4.
TACNCID NewCID();

// The per-user settings folder: the platform's per-user configuration folder,
// then the company and the product name; with a trailing "/".
QString SettingsFolder();
