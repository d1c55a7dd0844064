#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// The parts of a Word document that do not depend on its text, and the XML
// escaping every part shares; DocxWriter's own helpers.
namespace DocxParts {

extern const QString xml_declaration;
// The common start of every relationship type of a document's parts.
extern const QString relationship_type;
extern const QString wordprocessing_namespace;

// Escaped for text and for attributes alike; what XML 1.0 cannot hold is
// dropped.
QString xml_escaped(QStringView text);
// The w:t, w:tab and w:br elements of a run holding `text`.
QString run_content(const QString &text);

QByteArray root_relationships_xml();
QByteArray core_properties_xml();
QByteArray styles_xml();

// numbering.xml's two list definitions: abstractNum 0 bullets, abstractNum
// 1 decimals, each with nine levels indented step by step.
QString abstract_numbering();
constexpr int bullet_numbering = 0;
constexpr int decimal_numbering = 1;

// The font of code, inline and in blocks.
extern const QString monospace_font;

} // namespace DocxParts
