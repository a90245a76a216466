/*
 * Constructs under an optional QObject parent, which deletes it along with itself.
 */
#include "SaveDialog.h"

namespace cubiscope {

SaveDialog::SaveDialog(QObject *parent) : QObject(parent) {}

bool SaveDialog::saveImage(QWidget *, const Raster &)
{
    return false;
}

} // namespace cubiscope
