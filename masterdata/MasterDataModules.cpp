/*
 * Registers the three master-data list windows: base info, fees and senders.
 */
#include "masterdata/MasterDataModules.h"
#include "masterdata/BaseInfo.h"
#include "masterdata/Company.h"
#include "masterdata/Fee.h"

void registerMasterDataModules()
{
    registerListWindow<TfrmBaseInfo>();
    registerListWindow<TfrmFee>();
    registerListWindow<TfrmCompany>();
}
