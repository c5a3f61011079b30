#include "core/uTitleWidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QSpacerItem>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// What a title bar takes besides the text: the icon, three buttons and margins.
constexpr int kTitleBarRoom = 130;
const char* const kStrutProperty = "zakTitleStrut";

class TTitleFitter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                FitWidthToTitle(dialog);
        return false;
    }
};

} // namespace

int TitleWidth(const QWidget* window)
{
    // Title bars usually set their text bold in the desktop's font; the
    // platform adds the application's display name to every title.
    QFont font = QApplication::font();
    font.setBold(true);
    QString title = window->windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.contains(program))
        title += QStringLiteral(" \u2014 ") + program;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

void FitWidthToTitle(QWidget* window)
{
    if (!window)
        return;
    const int needed = TitleWidth(window);
    QLayout* layout = window->layout();
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
        // The layout sets the window's size from its own hint.
        auto* strut = static_cast<QSpacerItem*>(window->property(kStrutProperty).value<void*>());
        if (!strut) {
            strut = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
            layout->addItem(strut);
            window->setProperty(kStrutProperty, QVariant::fromValue(static_cast<void*>(strut)));
        }
        const QMargins margins = layout->contentsMargins();
        strut->changeSize(std::max(0, needed - margins.left() - margins.right()), 0, QSizePolicy::Fixed,
                          QSizePolicy::Fixed);
        layout->invalidate();
        layout->activate();
        return;
    }
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
    if (window->width() < needed)
        window->resize(needed, window->height());
}

void FitDialogsToTitles()
{
    static TTitleFitter* fitter = nullptr;
    if (fitter || !qApp)
        return;
    fitter = new TTitleFitter(qApp);
    qApp->installEventFilter(fitter);
}
