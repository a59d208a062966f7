/*
 * Flattens PDF block trees into plain lists and finds single blocks in them, so tests can compare
 * content without drawing. The searches are built on walk(), and the pointers they return lead
 * into the tree, so the caller must keep its root alive.
 */
#pragma once

#include <QStringList>

#include "app/printing/a4/a4_invoice_pdf_theme.h"

namespace pdftest {

using pdf::Block;
using pdf::BlockPtr;

// Visits a block before its children, and the children before any table cells, row by row. Null
// blocks are skipped, and a visitor cannot stop the walk.
inline void walk(const Block* b, const std::function<void(const Block&)>& visit) {
    if (!b) return;
    visit(*b);
    for (const pdf::Child& c : b->children) walk(c.block.get(), visit);
    for (const pdf::TableRow& r : b->rows)
        for (const BlockPtr& cell : r.cells) walk(cell.get(), visit);
}

inline QStringList texts(const BlockPtr& b) {
    QStringList out;
    for (const Block* t : pdf::textsOf(b)) out.append(t->text);
    return out;
}

// A label-value row: label at flex 2, an 8 pt gap, value at flex 3.
inline bool isLabelValueRow(const Block& b) {
    // The count is tested first, which makes the indexing that follows valid. The middle child is
    // not examined.
    return b.kind == Block::Kind::row && b.children.size() == 3 &&
           b.children[0].block->kind == Block::Kind::text && b.children[0].flex == 2 &&
           b.children[2].block->kind == Block::Kind::text && b.children[2].flex == 3;
}

using Pair = std::pair<QString, QString>;

inline QList<Pair> labelValues(const Block* b) {
    QList<Pair> out;
    walk(b, [&](const Block& x) {
        if (isLabelValueRow(x)) out.append({x.children[0].block->text, x.children[2].block->text});
    });
    return out;
}

inline QList<Pair> labelValues(const BlockPtr& b) {
    return labelValues(b.get());
}

// The box whose column starts with this bold title (an information card).
inline const Block* cardTitled(const BlockPtr& root, const QString& title) {
    // The first match in walk order wins; later blocks return at once because found is set. Null
    // means no such card.
    const Block* found = nullptr;
    walk(root.get(), [&](const Block& x) {
        if (found || x.kind != Block::Kind::box || x.children.isEmpty()) return;
        const Block& inner = *x.children.first().block;
        if (inner.kind == Block::Kind::column && !inner.children.isEmpty() &&
            inner.children.first().block->kind == Block::Kind::text &&
            inner.children.first().block->text == title)
            found = &x;
    });
    return found;
}

// The root itself can match; null means that no block of this kind exists.
inline const Block* firstOfKind(const BlockPtr& root, Block::Kind kind) {
    const Block* found = nullptr;
    walk(root.get(), [&](const Block& x) {
        if (!found && x.kind == kind) found = &x;
    });
    return found;
}

inline QList<QStringList> tableTexts(const Block& table) {
    QList<QStringList> rows;
    for (const pdf::TableRow& r : table.rows) {
        QStringList cells;
        // Several texts in one cell are joined without a separator, and a cell without text
        // becomes an empty string.
        for (const BlockPtr& c : r.cells) cells.append(texts(c).join(QString()));
        rows.append(cells);
    }
    return rows;
}

}  // namespace pdftest
