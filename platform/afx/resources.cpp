#include "platform/afx/resources.h"

namespace
{
const AFX_MODULE_RESOURCES* g_pResources = nullptr;
const AFX_MODULE_RESOURCES* g_pLanguage = nullptr;

const AFX_DLGTEMPLATE* FindDialogIn(const AFX_MODULE_RESOURCES* pRes, UINT nID)
{
    if (pRes == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < pRes->nDialogs; ++i)
        if (pRes->pDialogs[i]->nID == nID)
            return pRes->pDialogs[i];
    return nullptr;
}

LPCSTR FindStringIn(const AFX_MODULE_RESOURCES* pRes, UINT nID)
{
    if (pRes == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < pRes->nStrings; ++i)
        if (pRes->pStrings[i].nID == nID)
            return pRes->pStrings[i].lpsz;
    return nullptr;
}

const AFX_IMAGERES* FindImageIn(const AFX_MODULE_RESOURCES* pRes, UINT nID, AfxResType type)
{
    if (pRes == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < pRes->nImages; ++i)
        if (pRes->pImages[i].nID == nID && pRes->pImages[i].type == type)
            return &pRes->pImages[i];
    return nullptr;
}
} // namespace

void AfxSetModuleResources(const AFX_MODULE_RESOURCES* pResources)
{
    g_pResources = pResources;
}

const AFX_MODULE_RESOURCES* AfxGetModuleResources()
{
    return g_pResources;
}

void AfxSetLanguageResources(const AFX_MODULE_RESOURCES* pResources)
{
    g_pLanguage = pResources;
}

// The language module first; whatever it does not hold comes from the program.
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID)
{
    const AFX_DLGTEMPLATE* t = FindDialogIn(g_pLanguage, nID);
    return t ? t : FindDialogIn(g_pResources, nID);
}

LPCSTR AfxFindString(UINT nID)
{
    LPCSTR s = FindStringIn(g_pLanguage, nID);
    return s ? s : FindStringIn(g_pResources, nID);
}

const AFX_IMAGERES* AfxFindImage(UINT nID, AfxResType type)
{
    const AFX_IMAGERES* i = FindImageIn(g_pLanguage, nID, type);
    return i ? i : FindImageIn(g_pResources, nID, type);
}

HINSTANCE AfxGetInstanceHandle()
{
    // One module per process; the handle only has to be non-null and the same everywhere.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

HINSTANCE AfxGetResourceHandle()
{
    // Resources are found through AfxFind*, which search the language module first; the
    // handle only tells whether one is in use.
    static char languageModule;
    return g_pLanguage ? reinterpret_cast<HINSTANCE>(&languageModule) : AfxGetInstanceHandle();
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
