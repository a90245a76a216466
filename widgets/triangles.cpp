#include "triangles.h"

#include "AccessibleInterfaces.h"
#include "DrawingArea.h"
#include "EraserButton.h"
#include "QtImages.h"
#include "ShapePalette.h"
#include "WindowPlacement.h"
#include "core/CubeCursor.h"
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "widgets/controls/BevelFrame.h"
#include "widgets/controls/BevelPanel.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/save/SaveImageFlow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace cubiscope {
namespace {

// The window is shown right after its creation; the first tick comes about this long later.
constexpr int FirstTickMs = 100;

} // namespace

TCubiscope::TCubiscope(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ImageList1(BuildShapeSprites()), Session(ImageList1, 1, 1),
      m_beep([] { QApplication::beep(); })
{
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("Cubiscope"));
    setWindowTitle(QStringLiteral("Cubiscope"));
    setUpClassicWindow(*this);
    createControls();
    FormCreate();
}

TCubiscope::~TCubiscope() = default;

void TCubiscope::createControls()
{
    SaveDialog1 = new SaveImageFlow(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));

    ImageBorderBevel = new BevelFrame(this);
    ImageBorderBevel->setObjectName(QStringLiteral("ImageBorderBevel"));
    ImageBorderBevel->setAccessibleName(QStringLiteral("Drawing area border"));

    Image1 = std::make_unique<DrawingArea>(Session.drawBuffer(), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    connect(Image1.get(), &DrawingArea::pressed, this, &TCubiscope::Image1MouseDown);
    connect(Image1.get(), &DrawingArea::moved, this, &TCubiscope::Image1MouseMove);

    ButtonPanel = new ShapePalette(ImageList1, this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    connect(ButtonPanel, &ShapePalette::shapeClicked, this, &TCubiscope::SpeedButtonClick);

    ErasePanel = new BevelPanel(this);
    ErasePanel->setObjectName(QStringLiteral("ErasePanel"));
    ErasePanel->setAccessibleName(QStringLiteral("Clear and erase"));
    ClearImage =
        ErasePanel->addPushButton(QStringLiteral("ClearImage"), QStringLiteral("Clear Image"));
    connect(ClearImage, &QPushButton::clicked, this, &TCubiscope::ClearImageClick);
    EraseCube = new EraserButton(ErasePanel);
    EraseCube->setObjectName(QStringLiteral("EraseCube"));
    connect(EraseCube, &EraserButton::clicked, this, &TCubiscope::EraseCubeClick);

    ControlPanel = new BevelPanel(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    ControlPanel->setAccessibleName(QStringLiteral("Save, help and exit"));
    SaveImage =
        ControlPanel->addPushButton(QStringLiteral("SaveImage"), QStringLiteral("Save Image"));
    connect(SaveImage, &QPushButton::clicked, this, &TCubiscope::SaveImageClick);
    HelpAbout =
        ControlPanel->addPushButton(QStringLiteral("HelpAbout"), QStringLiteral("Help & About"));
    connect(HelpAbout, &QPushButton::clicked, this, &TCubiscope::HelpAboutClick);
    Exit = ControlPanel->addPushButton(QStringLiteral("Exit"), QStringLiteral("Exit"));
    connect(Exit, &QPushButton::clicked, this, &TCubiscope::ExitClick);
    SaveDialog1->keepExitReachable(Exit);

    // Every later change asks for its own repaint, so the timer fires once and then leaves the
    // program asleep while nothing happens.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(FirstTickMs);
    connect(Timer1, &QTimer::timeout, this, &TCubiscope::Timer1Timer);
    Timer1->start();
}

void TCubiscope::FormCreate()
{
    // Places the window on what the desktop leaves free and lays it out for its size, now and
    // whenever that changes.
    new MainWindowPlacement(*this, [this](const MainLayout &layout) { layOut(layout); });
    m_cubeCursor = toCursor(cubeCursorImage(), 0, 0);
    showToolState();
}

void TCubiscope::layOut(const MainLayout &layout)
{
    applyLayout(layout);
    pictureChanged(Session.resizeDrawingArea(layout.image.width, layout.image.height));
}

void TCubiscope::applyLayout(const MainLayout &layout)
{
    ImageBorderBevel->setGeometry(toQRect(layout.imageBorderBevel));
    Image1->setGeometry(toQRect(layout.image));
    ButtonPanel->setGeometry(toQRect(layout.buttonPanel));
    ErasePanel->setGeometry(toQRect(layout.erasePanel));
    ClearImage->setGeometry(toQRect(layout.clearImage));
    EraseCube->setGeometry(toQRect(layout.eraseCube));
    ControlPanel->setGeometry(toQRect(layout.controlPanel));
    SaveImage->setGeometry(toQRect(layout.saveImage));
    HelpAbout->setGeometry(toQRect(layout.helpAbout));
    Exit->setGeometry(toQRect(layout.exit));
}

void TCubiscope::Timer1Timer()
{
    // From now on the drawing area shows the picture, whenever it repaints.
    Image1->showPicture();
    pictureChanged(Session.firstTick());
}

void TCubiscope::pictureChanged(Rect area)
{
    // The toolkit merges the requests of one turn of the event loop into one repaint, which
    // follows as soon as the handler returns. Before the first tick the area shows no picture,
    // so a change then stays unseen and the tick paints over it.
    Image1->update(toQRect(area));
}

void TCubiscope::ClearImageClick()
{
    pictureChanged(Session.clearImage());
    showToolState();
}

void TCubiscope::Image1MouseMove(QPoint position)
{
    if (isLatticeCell(cellAt(position.x(), position.y())) && !Image1->inMargin(position))
        Image1->setCursor(m_cubeCursor);
    else
        Image1->setCursor(Qt::ForbiddenCursor);
}

void TCubiscope::Image1MouseDown(QPoint position)
{
    const PressResult result = Session.press(position.x(), position.y());
    if (result.outcome == PressOutcome::Refused) {
        if (m_beep)
            m_beep();
        return;
    }
    pictureChanged(result.changed);
}

void TCubiscope::SaveImageClick()
{
    SaveDialog1->saveImage(this, Session.drawBuffer());
    if (std::exchange(m_exitAfterSave, false))
        ExitClick();
}

void TCubiscope::HelpAboutClick()
{
    showAboutForm(ImageList1);
}

void TCubiscope::ExitClick()
{
    // A file being written is finished first, and the picture shown until then.
    if (SaveDialog1->isSaving()) {
        m_exitAfterSave = true;
        return;
    }
    // No first tick may paint the picture once it is released; the area then shows nothing.
    Timer1->stop();
    Session.release();
    close();
}

void TCubiscope::EraseCubeClick()
{
    Session.toggleEraser();
    showToolState();
}

void TCubiscope::SpeedButtonClick(int shape)
{
    Session.selectShape(shape);
    showToolState();
}

void TCubiscope::showToolState()
{
    ButtonPanel->showState(Session.toolState());
    EraseCube->showState(Session.toolState());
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
