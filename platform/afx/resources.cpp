#include "platform/afx/resources.h"

namespace
{
const AFX_MODULE_RESOURCES* g_pResources = nullptr;
}

void AfxSetModuleResources(const AFX_MODULE_RESOURCES* pResources)
{
    g_pResources = pResources;
}

const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nDialogs; ++i)
        if (g_pResources->pDialogs[i]->nID == nID)
            return g_pResources->pDialogs[i];
    return nullptr;
}

LPCSTR AfxFindString(UINT nID)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nStrings; ++i)
        if (g_pResources->pStrings[i].nID == nID)
            return g_pResources->pStrings[i].lpsz;
    return nullptr;
}

const AFX_IMAGERES* AfxFindImage(UINT nID, AfxResType type)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nImages; ++i)
        if (g_pResources->pImages[i].nID == nID && g_pResources->pImages[i].type == type)
            return &g_pResources->pImages[i];
    return nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // One module per process; the handle only has to be non-null and the same everywhere.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

namespace
{
// The standard icon sizes; every other metric reads as 0.
struct CMetric
{
    int nIndex;
    int nValue;
};
constexpr CMetric kMetrics[] = {
    {SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CXSMICON, 16}, {SM_CYSMICON, 16}};
} // namespace

int GetSystemMetrics(int nIndex)
{
    for (const CMetric& m : kMetrics)
        if (m.nIndex == nIndex)
            return m.nValue;
    return 0;
}
