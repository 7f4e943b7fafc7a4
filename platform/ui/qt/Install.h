// The entry point of the Qt platform layer: the Qt user-interaction port, the image service, the desktop
// opener of documents and the wait cursor, installed into the App (which must be the current one).
#pragma once

namespace qs {
class App;
}

namespace qs::ui::qt {

void Install(App& app);

// Qt's own texts (standard buttons, file and colour dialogs, editing menus) in Chinese: Qt's "qt" catalog
// for zh_CN from Qt's translations folder, installed into the running application, which owns it. False
// when the catalog is not installed (the texts stay in English).
bool LoadQtTranslations();

}  // namespace qs::ui::qt
