/*
 * Finds the start-up picture file for a base name and shows it in a label, telling a missing file
 * (false) apart from one that cannot be read (exception).
 */
#include "lib/ui/StartupPicture.h"

#include "lib/ProgramConst.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace qs::lib {

bool LoadStartupPicture(QLabel& image, std::string_view baseName)
{
    std::string path = FindStartupPicture(baseName);
    if (path.empty()) return false;
    QPixmap picture;
    if (!picture.load(QString::fromStdString(path)))
        throw Exception(std::string(texts::kCannotLoadPicture) + path);
    image.setPixmap(picture);
    return true;
}

}  // namespace qs::lib
