#include "triangles.h"

#include "BevelPanel.h"
#include "ClassicLook.h"
#include "core/Layout.h"
#include "AboutAuthor.h"
#include "core/CubeCursor.h"
#include "core/TriBarIcon.h"
#include "SaveDialog.h"
#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
#include "SpeedButton.h"
#include "DrawingArea.h"
#include "core/Lattice.h"
#include "QtImages.h"
#include "core/Stamping.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace cubiscope {
namespace {

constexpr int RepaintPeriodMs = 100;

QRect toQRect(Rect r)
{
    return {r.x, r.y, r.width, r.height};
}

// The palette picture of a sprite: the cube's faces, transparent round it, so that the button's
// own face shows there.
QPixmap palettePicture(const MaskedImage &sprite)
{
    return QPixmap::fromImage(toQImage(sprite));
}

QPushButton *makePushButton(QWidget *parent, const QString &name, const QString &caption,
                            QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TCubiscope::TCubiscope(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ImageList1(BuildShapeSprites()), m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("Cubiscope"));
    setWindowTitle(QStringLiteral("Cubiscope"));
    setWindowIcon(QIcon(QPixmap::fromImage(toQImage(triBarIconImage()))));
    setPalette(classicPalette());
    setAutoFillBackground(true);
    setFont(windowFont());
    createControls();
    FormCreate();
}

TCubiscope::~TCubiscope() = default;

void TCubiscope::createControls()
{
    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));

    ImageBorderBevel = new QFrame(this);
    ImageBorderBevel->setObjectName(QStringLiteral("ImageBorderBevel"));
    ImageBorderBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ImageBorderBevel->setLineWidth(1);

    Image1 = new DrawingArea(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    connect(Image1, &DrawingArea::pressed, this, &TCubiscope::Image1MouseDown);
    connect(Image1, &DrawingArea::moved, this, &TCubiscope::Image1MouseMove);

    ButtonPanel = new BevelPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto *shapeGroup = new QButtonGroup(this);
    shapeGroup->setExclusive(true);
    for (int shape = 0; shape < ShapeCount; ++shape) {
        auto *button = new SpeedButton(ButtonPanel);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(shape + 1));
        button->setGeometry(toQRect(paletteButtonGeometry(shape)));
        button->setPicture(palettePicture(ImageList1[shape]));
        shapeGroup->addButton(button, shape);
        connect(button, &SpeedButton::clicked, this, [this, shape] { SpeedButtonClick(shape); });
        SpeedButtons[shape] = button;
    }

    ErasePanel = new BevelPanel(this);
    ErasePanel->setObjectName(QStringLiteral("ErasePanel"));
    ClearImage = makePushButton(ErasePanel, QStringLiteral("ClearImage"),
                                QStringLiteral("Clear Image"), {8, 8, 97, 25});
    connect(ClearImage, &QPushButton::clicked, this, &TCubiscope::ClearImageClick);
    EraseCube = new SpeedButton(ErasePanel);
    EraseCube->setObjectName(QStringLiteral("EraseCube"));
    EraseCube->setText(QStringLiteral("Erase Cube"));
    EraseCube->setGeometry(8, 40, 97, 25);
    connect(EraseCube, &SpeedButton::clicked, this, &TCubiscope::EraseCubeClick);

    ControlPanel = new BevelPanel(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    SaveImage = makePushButton(ControlPanel, QStringLiteral("SaveImage"),
                               QStringLiteral("Save Image"), {8, 8, 97, 25});
    connect(SaveImage, &QPushButton::clicked, this, &TCubiscope::SaveImageClick);
    HelpAbout = makePushButton(ControlPanel, QStringLiteral("HelpAbout"),
                               QStringLiteral("Help && About"), {8, 40, 97, 25});
    connect(HelpAbout, &QPushButton::clicked, this, &TCubiscope::HelpAboutClick);
    Exit = makePushButton(ControlPanel, QStringLiteral("Exit"), QStringLiteral("Exit"),
                          {8, 72, 97, 25});
    connect(Exit, &QPushButton::clicked, this, &TCubiscope::ExitClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(RepaintPeriodMs);
    connect(Timer1, &QTimer::timeout, this, &TCubiscope::Timer1Timer);
    Timer1->start();
}

void TCubiscope::FormCreate()
{
    Tools = ToolState{};
    GridDrawn = false;

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    const MainLayout layout = mainLayout(screenSize.width(), screenSize.height());
    setFixedSize(layout.window.width, layout.window.height);
    if (screen)
        move(screen->geometry().topLeft());
    ImageBorderBevel->setGeometry(toQRect(layout.imageBorderBevel));
    Image1->setGeometry(toQRect(layout.image));
    ButtonPanel->setGeometry(toQRect(layout.buttonPanel));
    ErasePanel->setGeometry(toQRect(layout.erasePanel));
    ControlPanel->setGeometry(toQRect(layout.controlPanel));

    DrawBuffer = Raster(layout.image.width, layout.image.height);
    m_cubeCursor = toCursor(cubeCursorImage(), 0, 0);
    SpeedButtons[0]->setChecked(true);
}

void TCubiscope::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placedOnScreen)
        return;
    m_placedOnScreen = true;
    // Where a window manager adds a frame, the window's outer size, frame included, is the
    // screen's: the layout keeps its positions and the client area shrinks by the frame.
    QTimer::singleShot(0, this, [this] {
        const QScreen *screen = this->screen();
        if (!screen)
            return;
        const QRect outer = frameGeometry();
        const QSize extra = outer.size() - size();
        if (extra.width() > 0 || extra.height() > 0) {
            setFixedSize(screen->geometry().size() - extra);
            move(screen->geometry().topLeft());
        }
    });
}

void TCubiscope::Timer1Timer()
{
    if (!GridDrawn) {
        paintBlankPicture(DrawBuffer);
        GridDrawn = true;
        Image1->setPicture(&DrawBuffer);
        m_unshown = DrawBuffer.bounds();
    }
    // Nothing to show when the picture has not changed since the last tick; an exposed window
    // repaints the picture by itself.
    if (!m_unshown.isEmpty()) {
        Image1->update(toQRect(m_unshown));
        m_unshown = {};
    }
}

void TCubiscope::pictureChanged(Rect area)
{
    m_unshown = m_unshown.united(area);
}

void TCubiscope::ClearImageClick()
{
    Tools.reset();
    showEraserLabel();
    paintBlankPicture(DrawBuffer);
    pictureChanged(DrawBuffer.bounds());
    SpeedButtons[0]->setChecked(true);
}

void TCubiscope::Image1MouseMove(QPoint position)
{
    if (isLatticeCell(cellAt(position.x(), position.y())))
        Image1->setCursor(m_cubeCursor);
    else
        Image1->setCursor(Qt::ForbiddenCursor);
}

void TCubiscope::Image1MouseDown(QPoint position)
{
    const PressResult result = pressAt(DrawBuffer, ImageList1, Tools, position.x(), position.y());
    if (result.outcome == PressOutcome::Refused) {
        if (m_beep)
            m_beep();
        return;
    }
    pictureChanged(result.changed);
}

void TCubiscope::SaveImageClick()
{
    SaveDialog1->saveImage(this, DrawBuffer);
}

void TCubiscope::HelpAboutClick()
{
    showAboutForm(ImageList1);
}

void TCubiscope::ExitClick()
{
    Timer1->stop();
    Image1->setPicture(nullptr);
    DrawBuffer = Raster();
    close();
}

void TCubiscope::EraseCubeClick()
{
    Tools.toggleEraser();
    showEraserLabel();
}

void TCubiscope::SpeedButtonClick(int shape)
{
    Tools.selectShape(shape);
    showEraserLabel();
}

void TCubiscope::showEraserLabel()
{
    EraseCube->setChecked(Tools.EraserOn);
    QFont font = windowFont();
    QPalette palette = EraseCube->palette();
    switch (Tools.eraserLabel) {
    case ToolState::EraserLabel::Initial:
        palette.setColor(QPalette::ButtonText, this->palette().color(QPalette::WindowText));
        EraseCube->setText(QStringLiteral("Erase Cube"));
        break;
    case ToolState::EraserLabel::Off:
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
        EraseCube->setText(QStringLiteral("Erase Cube"));
        break;
    case ToolState::EraserLabel::On:
        palette.setColor(QPalette::ButtonText, QColor(255, 0, 255));
        font.setBold(true);
        EraseCube->setText(QStringLiteral("ERASER ON"));
        break;
    }
    EraseCube->setFont(font);
    EraseCube->setPalette(palette);
}

void TCubiscope::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        ExitClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cubiscope
