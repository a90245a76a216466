#include "ClassicLook.h"

#include "core/Colours.h"
#include "core/TriBarIcon.h"
#include "widgets/QtImages.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace cubiscope {
namespace {

// The style as the toolkit draws it, with one difference that no one can see: arrows of the same
// colours share their cached picture. The toolkit's style caches the arrows of scroll bars under
// the identity of the widget's palette, and the toolkit gives every widget a palette of its own,
// so each text box ever shown would otherwise leave its arrows in that cache.
class ClassicStyle final : public QProxyStyle {
public:
    explicit ClassicStyle(QStyle *base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const bool arrow = element == PE_IndicatorArrowUp || element == PE_IndicatorArrowDown ||
                           element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight;
        if (!arrow || !option) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // An arrow is drawn from the option's rectangle, state, direction and colours alone.
        QStyleOption shared(*option);
        shared.palette = sharedPalette(option->palette);
        QProxyStyle::drawPrimitive(element, &shared, painter, widget);
    }

private:
    // A palette of the same colours, the same one for every arrow of these colours. The program
    // shows arrows in a handful of colour sets at most.
    QPalette sharedPalette(const QPalette &palette) const
    {
        auto known = std::find(m_palettes.begin(), m_palettes.end(), palette);
        if (known == m_palettes.end())
            known = m_palettes.insert(m_palettes.end(), palette);
        QPalette shared = *known;
        shared.setCurrentColorGroup(palette.currentColorGroup());
        return shared;
    }

    mutable std::vector<QPalette> m_palettes;
};

} // namespace

QPalette classicPalette()
{
    const QColor silver = toQColor(colours::Silver);
    QPalette palette(Qt::black, silver, Qt::white, QColor(128, 128, 128), QColor(160, 160, 164),
                     Qt::black, Qt::white, Qt::white, silver);
    palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
    palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return palette;
}

QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

void setUpClassicWindow(QWidget &window)
{
    window.setPalette(classicPalette());
    window.setAutoFillBackground(true);
    window.setFont(windowFont());
}

void applyClassicLook(QApplication &app)
{
    // The classic style draws push buttons, tabs and scroll bars with the same square 3-D edges
    // as the palette's buttons and panels; Fusion is the fallback.
    for (const QString &name : {QStringLiteral("Windows"), QStringLiteral("Fusion")}) {
        if (QStyle *style = QStyleFactory::create(name)) {
            QApplication::setStyle(new ClassicStyle(style));
            break;
        }
    }
    QApplication::setPalette(classicPalette());
    QApplication::setFont(windowFont());
    // One icon for every window: the toolkit caches the pictures it makes of an icon for the
    // window system by the icon's own identity, so an icon made for each window would leave
    // pictures behind in that cache for every window ever opened.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(toQImage(triBarIconImage()))));
    app.setApplicationName(QStringLiteral("Cubiscope"));
}

namespace {

// One ring: `topLeft` on its top and left edges, `bottomRight` on the others, which take the
// corners they share with them.
void drawRing(QPainter &painter, QRect box, const QColor &topLeft, const QColor &bottomRight)
{
    painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), bottomRight);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), bottomRight);
}

} // namespace

void drawBevel(QPainter &painter, QRect box, const QPalette &palette, Bevel bevel)
{
    struct Rings {
        QPalette::ColorRole outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    static constexpr Rings raised{QPalette::Light, QPalette::Shadow, QPalette::Midlight,
                                  QPalette::Dark};
    static constexpr Rings sunken{QPalette::Dark, QPalette::Light, QPalette::Shadow,
                                  QPalette::Button};
    static constexpr Rings panel{QPalette::Dark, QPalette::Light, QPalette::Light, QPalette::Dark};
    const Rings &rings = bevel == Bevel::Raised ? raised : bevel == Bevel::Sunken ? sunken : panel;
    drawRing(painter, box, palette.color(rings.outerTopLeft),
             palette.color(rings.outerBottomRight));
    drawRing(painter, box.adjusted(1, 1, -1, -1), palette.color(rings.innerTopLeft),
             palette.color(rings.innerBottomRight));
}

} // namespace cubiscope
