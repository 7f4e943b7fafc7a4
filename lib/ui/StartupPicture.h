// The optional pictures of the main window and the about box, loaded from files beside the program.
#pragma once

#include <string_view>

class QLabel;

namespace qs::lib {

// Shows the start-up picture of that base name (FindStartupPicture) in the label; leaves the label as it
// is and returns false when there is none. A file that is there but cannot be read raises qs::Exception.
bool LoadStartupPicture(QLabel& image, std::string_view baseName);

}  // namespace qs::lib
