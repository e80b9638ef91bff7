#pragma once
// Access to the values of the settings file, one element at a time, and the
// serialisation of the document in the file's own layout.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>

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
