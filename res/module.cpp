// Hands the program's resources to the window layer when the process starts.
#include "res/dialogs.h"
#include "res/images.h"
#include "res/strings.h"

namespace
{
const AFX_DLGTEMPLATE* const kDialogs[] = {&kMainDialog, &kAboutDialog};
const AFX_MODULE_RESOURCES kResources = {kDialogs, std::size(kDialogs), kStringTable, kStringCount,
                                         kImages,  kImageCount};
const AFX_RESOURCE_REGISTRAR kRegistrar(&kResources);
} // namespace
