/*
 * Each call makes a parentless window, which Qt shows as a top-level one, and points the global
 * AboutForm at it.
 */
#include "AboutAuthor.h"

namespace cubiscope {

TAboutForm *AboutForm = nullptr;

TAboutForm::TAboutForm(const std::vector<MaskedImage> &) : QWidget(nullptr)
{
    setWindowTitle(QStringLiteral("Help & About"));
}

TAboutForm *showAboutForm(const std::vector<MaskedImage> &sprites)
{
    AboutForm = new TAboutForm(sprites);
    AboutForm->show();
    return AboutForm;
}

} // namespace cubiscope
