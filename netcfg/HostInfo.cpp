// The host information panel.
#include "ui/QuorvelDlg.h"

void CQuorvelDlg::ShowHostInfo() {}

void CQuorvelDlg::OnDnsNext() {}
