// The dialog's own words for what quorvelctl shows: its field labels from the dialog
// template and its value texts from the string table, so that the two never drift apart.
#pragma once

#include <iphlpapi.h>

#include <string>

// The label the dialog shows beside the control with this id (IDC_...), without its
// trailing blank; empty when the template has none.
std::string DialogLabel(int controlId);

// The title of the dialog's group box that holds the control.
std::string DialogGroupTitle(int controlId);

// "Hybrid", "Ethernet", ... as the dialog shows them for a record's field.
std::string NodeTypeText(UINT nodeType);
std::string AdapterTypeText(UINT adapterType);
