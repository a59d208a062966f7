/*
 * Turns a template's drawing calls into a list of Events that a test can read as text lines,
 * search by row label or count by kind. Each event fills just the fields its kind uses and leaves
 * the others at their defaults, so check kind before reading them.
 */
#include "support/recording_raster_sink.h"

namespace test {

// Keeps the alignment but not the picture, so tests can't compare pixels here.
void RecordingRasterSink::imageRaster(const QImage&, RasterAlign align) {
    Event e;
    e.kind = Event::image;
    e.align = align;
    events_.append(e);
}

void RecordingRasterSink::rowRaster(const QList<RasterColumn>& columns, int spacing) {
    Event e;
    e.kind = Event::row;
    e.columns = columns;
    e.spacing = spacing;
    events_.append(e);
}

void RecordingRasterSink::feed(int lines) {
    Event e;
    e.kind = Event::feed;
    e.lines = lines;
    events_.append(e);
}

void RecordingRasterSink::separator() {
    Event e;
    e.kind = Event::separator;
    events_.append(e);
}

void RecordingRasterSink::centeredText(const QString& text, const RasterTextStyle& style,
                                       Qt::LayoutDirection direction) {
    // Blank text draws nothing on the real surfaces either.
    if (text.trimmed().isEmpty()) return;
    Event e;
    e.kind = Event::centred;
    // Stored trimmed: "  Total " appears in script() as "centred: Total".
    e.text = text.trimmed();
    e.style = style;
    e.direction = direction;
    events_.append(e);
}

QStringList RecordingRasterSink::script() const {
    QStringList out;
    for (const Event& e : events_) {
        switch (e.kind) {
            // Columns "5.00" and "Total" give "row: 5.00 | Total"; spacing and the other column
            // settings must be read from events().
            case Event::row: {
                QStringList cells;
                for (const RasterColumn& c : e.columns) cells.append(c.text);
                out.append(QStringLiteral("row: ") + cells.join(QStringLiteral(" | ")));
                break;
            }
            case Event::centred: out.append(QStringLiteral("centred: ") + e.text); break;
            case Event::image: out.append(QStringLiteral("image")); break;
            case Event::feed: out.append(QStringLiteral("feed %1").arg(e.lines)); break;
            case Event::separator: out.append(QStringLiteral("separator")); break;
        }
    }
    return out;
}

// Matches the last column's text exactly, so in a row of "5.00" and "Total" only "Total" finds it.
// The pointer leads into events_ and may dangle once another event is recorded; null means no
// match.
const RecordingRasterSink::Event* RecordingRasterSink::rowLabelled(const QString& label) const {
    for (const Event& e : events_)
        if (e.kind == Event::row && !e.columns.isEmpty() && e.columns.last().text == label)
            return &e;
    return nullptr;
}

int RecordingRasterSink::count(Event::Kind kind) const {
    int n = 0;
    for (const Event& e : events_) n += e.kind == kind ? 1 : 0;
    return n;
}

}  // namespace test
