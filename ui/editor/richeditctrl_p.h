// What the rich-text control's files share: how objects sit in the text, the object site and
// handler, the seven-attribute comparison and the flattening of pasted rich text.
#pragma once

#include <QTextDocumentFragment>
#include <QTextFormat>
#include <string>

#include "app/core/fontspec.h"
#include "platform/com/comole.h"

class CRichEditCtrl;

// An object is one replacement character whose format names the object by id.
constexpr int kObjectType = QTextFormat::UserObject + 1;
constexpr int kObjectIdProperty = QTextFormat::UserProperty + 10;
constexpr char16_t kObjectChar = 0xFFFC;

// Stored one-byte text as the control holds it: CR LF pairs and lone CRs become LF, object
// characters that come with the text become spaces.
QString EditorText(const std::string& stored);
// The mask bits of the seven attributes in which two formats differ.
uint32_t FontDifferences(const FontSpec& a, const FontSpec& b);
// Rich text as paragraphs of formatted characters only: tables, lists and frames become
// paragraphs, line breaks inside a paragraph become paragraph ends, pictures and objects are
// left out (nothing could store them).
QTextDocumentFragment FlattenRichText(const QTextDocument& src);
// The client site of a control's objects (one reference for the caller).
IOleClientSite* NewObjectSite();
// Lays out and draws the object characters of the control's texts.
QObject* NewObjectHandler(CRichEditCtrl* ctrl);
