#include "uEnviro.h"

#include "Catalogue.h"
#include "ReadPackage.h"
#include "WinEnviro.h"

namespace zinst {

int ShowMessageNo(unsigned number, const std::string& arg) {
    return zwin::ShowMessage(zpkg::InstallerMessage(number, arg));
}

bool ReadPackage(zpkg::TPackageRecord& rec, zpkg::TGroupList& groups) {
    auto file = zwin::ReadWholeFile(rec.ExeFileName);
    bool ok = false;
    if (file) {
        ok = zpkg::ReadPackageData(*file, rec, groups, zwin::SystemFolderQueries());
    } else {
        groups.clear();
    }
    if (!ok) ShowMessageNo(6, rec.ExeFileName);
    return ok;
}

} // namespace zinst
