#include "AccessibleInterfaces.h"

#include "widgets/controls/SpeedButton.h"

#include <QAccessibleWidget>
#include <QMetaClassInfo>
#include <QMetaEnum>

#include <optional>

namespace cubiscope {
namespace {

// The toolkit reports a checkable button as a check box. A toggle button is a button whose
// checked state is its down state; the toolkit raises the state change itself whenever the button
// goes down or up, from a click or from code.
class ToggleButtonAccessible final : public QAccessibleWidget {
public:
    explicit ToggleButtonAccessible(SpeedButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    // A click as the primary mouse button makes it: the button goes down (or up) and its click
    // handler runs.
    void doAction(const QString &name) override
    {
        if (name == toggleAction() && button()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    SpeedButton *button() const { return static_cast<SpeedButton *>(widget()); }
};

// The class of `object` called `className`, one of its own or of a class it derives from.
const QMetaObject *classNamed(const QString &className, const QObject *object)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
        if (className == QLatin1String(meta->className()))
            return meta;
    return nullptr;
}

// The role that the class itself declares, not one it inherits; it is asked again for the class
// it derives from.
std::optional<QAccessible::Role> declaredRole(const QMetaObject &meta)
{
    const int index = meta.indexOfClassInfo("AccessibleRole");
    if (index < meta.classInfoOffset())
        return std::nullopt;
    bool known = false;
    const int role =
        QMetaEnum::fromType<QAccessible::Role>().keyToValue(meta.classInfo(index).value(), &known);
    if (!known)
        return std::nullopt;
    return static_cast<QAccessible::Role>(role);
}

// Asked for every class of an object from the most derived one up, so a class derived from one
// of these takes its interface.
QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    const QMetaObject *meta = widget ? classNamed(className, widget) : nullptr;
    if (!meta)
        return nullptr;
    if (meta == &SpeedButton::staticMetaObject)
        return new ToggleButtonAccessible(static_cast<SpeedButton *>(widget));
    if (const std::optional<QAccessible::Role> role = declaredRole(*meta))
        return new QAccessibleWidget(widget, *role);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(&programInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace cubiscope
