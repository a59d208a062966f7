/*
 * Turns arbitrary text into one portable file name, checks that a name stays a direct child of a
 * folder, and replaces files atomically. The functions share no changing state and do not call one
 * another. A caller chains them itself: clean the name, resolve it, then write.
 */
#include "platform/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace {

constexpr int kMaxLength = 100;

bool isReservedChar(QChar c) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    return c.category() == QChar::Other_Control || reserved.contains(c);
}

bool isTrimmed(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension.
bool isWindowsDeviceName(const QString& name) {
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

}  // namespace

QString sanitizeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) out.append(isReservedChar(c) ? QLatin1Char('_') : c);

    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && isTrimmed(out[start])) ++start;
    while (end > start && isTrimmed(out[end - 1])) --end;
    out = out.mid(start, end - start);

    // Trimming can leave nothing: "..." ends up here as "document".
    if (out.isEmpty()) out = QStringLiteral("document");
    // "con.txt" becomes "_con.txt". This comes before the cut, so the added character counts
    // towards the limit.
    if (isWindowsDeviceName(out)) out.prepend(QLatin1Char('_'));
    if (out.size() > kMaxLength) {
        qsizetype cut = kMaxLength;
        // Never split a character outside the basic plane in two.
        if (out[cut - 1].isHighSurrogate()) --cut;
        out.truncate(cut);
    }
    return out;
}

std::optional<QString> pathDirectlyIn(const QString& folder, const QString& fileName) {
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + fileName);
    // "a/b" fails the first test because its parent is dir/a; "x/../b" lands in the folder but
    // fails the second, since the cleaned name is "b".
    if (QFileInfo(path).absolutePath() != dir || QFileInfo(path).fileName() != fileName) return std::nullopt;
    return path;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; leaving before commit succeeds discards it and keeps
    // the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}
