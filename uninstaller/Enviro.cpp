/*
 * Shows the numbered uninstaller message with its argument, returning the box's result.
 */
#include "Enviro.h"

#include "Catalogue.h"
#include "WinEnviro.h"

namespace zunins {

int ShowMessageNo(unsigned number, const std::string& arg) {
    return zwin::ShowMessage(zpkg::UninstallerMessage(number, arg));
}

} // namespace zunins
