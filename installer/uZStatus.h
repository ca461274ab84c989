#pragma once
// TfmZStatus: the progress window of a copy run, with its Cancel button.
#include <cstdint>

#include "Forms.h"

namespace zinst {

class TfmZStatus : public zforms::TForm {
public:
    TfmZStatus(zforms::TApplication& app, double formScale, std::uint8_t& cancelFlag);

    std::string CaptionText;
    double BytesToDo = 0;
    double BytesDone = 0;
    std::string FileNow;
    std::string FolderNow;

    void FormShow();
    void Refresh();
    void btStopNowClick();

private:
    std::uint8_t& cancelFlag_;
    zforms::TLabel Label1;
    zforms::TLabel lbFileNow;
    zforms::TLabel Label2;
    zforms::TLabel lbFolderNow;
    zforms::TStaticText lbJobDone;
    zforms::TProgressBar ProgressBar;
    zforms::TButton btStopNow;
};

} // namespace zinst
