#include "FileMessageBox.h"

#include "widgets/DesktopService.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace cubiscope {

QString quotedFileName(const QString &fileName)
{
    return QStringLiteral("\u201c") + fileName + QStringLiteral("\u201d");
}

namespace {

// How wide a line of the name may be and how many lines of it to show: the box, with its icon,
// margins and buttons, then stays well inside the screen.
struct NameArea {
    int width;
    int lines;
};

NameArea nameAreaOn(const QScreen *screen, const QFontMetrics &metrics)
{
    const QRect area = freeArea(screen);
    return {std::clamp(area.width() / 2 - 64, 160, 640),
            std::max(2, area.height() / (3 * metrics.lineSpacing()))};
}

// The name in lines no wider than `width`, broken between characters, never inside one. A line
// break in the name itself begins a line too.
QStringList breakIntoLines(const QString &name, const QFontMetrics &metrics, int width)
{
    QStringList lines{QString()};
    int lineWidth = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype start = 0, end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QString character = name.mid(start, end - start);
        if (character == QStringLiteral("\n")) {
            lines.append(QString());
            lineWidth = 0;
            continue;
        }
        const int advance = metrics.horizontalAdvance(character);
        if (lineWidth + advance > width && !lines.last().isEmpty()) {
            lines.append(QString());
            lineWidth = 0;
        }
        lines.last() += character;
        lineWidth += advance;
    }
    return lines;
}

// Keeps the first and last lines, `count` in all with the ellipsis between them.
QStringList shorten(const QStringList &lines, int count)
{
    const int head = count / 2;
    const int tail = count - head - 1;
    return lines.mid(0, head) + QStringList{QStringLiteral("\u2026")} +
           lines.mid(lines.size() - tail);
}

} // namespace

FileMessageBox::FileMessageBox(Icon icon, const QString &title, const QString &text,
                               const QString &fileName, StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, title, QString(), buttons, parent)
{
    setTextFormat(Qt::PlainText);
    const auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics metrics = label ? label->fontMetrics() : fontMetrics();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const NameArea area = nameAreaOn(screen, metrics);
    // A little room for the kerning that character-by-character widths leave out.
    QStringList lines = breakIntoLines(fileName, metrics, area.width * 9 / 10);
    if (lines.size() > area.lines) {
        lines = shorten(lines, area.lines);
        setDetailedText(text);
    }
    QString shown = text;
    const qsizetype at = fileName.isEmpty() ? -1 : shown.indexOf(fileName);
    if (at >= 0)
        shown.replace(at, fileName.size(), lines.join(QLatin1Char('\n')));
    setText(shown);
}

QMessageBox::StandardButton FileMessageBox::ask(StandardButton defaultButton)
{
    if (defaultButton != NoButton)
        setDefaultButton(defaultButton);
    if (exec() == -1)
        return NoButton;
    return standardButton(clickedButton());
}

} // namespace cubiscope
