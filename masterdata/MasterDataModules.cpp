#include "masterdata/MasterDataModules.h"
#include "masterdata/BaseInfo.h"
#include "masterdata/Fee.h"
#include "foundation/forms/ModuleRegistry.h"

void registerMasterDataModules()
{
    ModuleRegistry::registerMdiChild(501, [] { return new TfrmBaseInfo; });
    ModuleRegistry::registerMdiChild(707, [] { return new TfrmFee; });
}
