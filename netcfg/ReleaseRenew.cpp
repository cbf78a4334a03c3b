// Releasing and renewing DHCP leases.
#include "ui/QuorvelDlg.h"

void CQuorvelDlg::OnRelease() {}
void CQuorvelDlg::OnRenew() {}
void CQuorvelDlg::OnReleaseAll() {}
void CQuorvelDlg::OnRenewAll() {}
