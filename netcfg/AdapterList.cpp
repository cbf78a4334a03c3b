// The adapter list and the details of the chosen adapter.
#include "ui/QuorvelDlg.h"

void CQuorvelDlg::FillAdapterList() {}

void CQuorvelDlg::FreeAdapterInfo() {}

void CQuorvelDlg::OnAdapterSelChange() {}
