#include "core/transfercmds.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "core/config.h"
#include "core/cp290setup.h"
#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/upload.h"
#include "dialogs/message.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/screen.h"
#include "tui/window.h"

std::string_view link_error_text(std::string_view usual) {
    return serlasterror() == EBUSY ? PortInUse : usual;
}

void download() {
    if (!askyesno(DownloadQuestion, 1, 0)) return;
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const wait = waitmsg(0, DownloadWait);
    DownloadHooks hooks;
    hooks.basesent = refreshclock;
    hooks.progress = [](int percent) { waitmsg(percent); };
    const DownloadResult result = downloadevents(hooks);
    keep_last_download_record();
    if (result.opened && result.toomany()) showmsg(TooManyEvents, Palette[roleErrors]);
    wnclose(wait, before);
    if (linkstatus < 0) showmsg(link_error_text(TransferError), Palette[roleErrors]);
}

void upload() {
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const wait = waitmsg(-1, UploadWait);
    const bool ok = uploadevents();
    keep_last_download_record();
    wnclose(wait, before);
    if (!ok) showmsg(link_error_text(UploadError), Palette[roleErrors]);
}

void lastdownloadinfo() {
    Window* const before = currentWindow;
    Window* const box = wnopen2(31, 7, 2, 1, 1, "");
    if (!box) return;
    setcursor(0, 0);

    // A batch run may have downloaded since this run read the file.
    take_config_from_disk();
    // Showing " -None- " is no download of this run's: the mark goes into the record as
    // read too, so that a batch download recorded later still wins at File Exit.
    for (ConfigRecord* r : {&config, &config_as_read})
        if (r->get(cfg::lastDownloadFile).substr(0, 1) == " ") r->set(cfg::lastDownloadFile, NoFileName);

    std::array<char, 4> count{};
    const std::string_view n = numtostr(config.get(cfg::lastEventCount), 3, NumBlankZeros);
    std::copy_n(n.begin(), 3, count.begin());
    justleft(count.data(), 3);
    const std::string downloaded(datetext(config.get(cfg::lastDownloadDate)));
    const std::string sunDate(datetext(config.get(cfg::lastSunDate)));
    const std::string file(config.get(cfg::lastDownloadFile));
    const char batch = char(config.get(cfg::lastBatchMode));

    textattr(Palette[roleBoxBkground]);
    wclear();
    wfield("--- Last Download Info ---", 1, 1, 0, fieldCentre, Palette[roleBoxTitle]);
    const std::uint8_t label = Palette[roleBoxLabel];
    const std::uint8_t value = Palette[roleBoxField];
    wputs("File Name: ", 9, 2, 0, label);
    wputs("Download Date:", 5, 3, 0, label);
    wputs("Sun Calc Date:", 5, 4, 0, label);
    wputs("Number Events:", 5, 5, 0, label);
    wputs("Batch Mode?:", 7, 6, 0, label);
    wputs(file, 20, 2, 8, value);
    wputs(downloaded, 20, 3, 8, value);
    wputs(sunDate, 20, 4, 8, value);
    wputs(std::string_view(count.data(), 3), 20, 5, 3, value);
    // A download that failed on the way: the count is what the interface acknowledged.
    if (config.get(lastDownloadFailed) == DownloadFailedMark)
        wputs(FailedMark, 24, 5, int(FailedMark.size()), Palette[roleErrors]);
    wputs(std::string_view(&batch, 1), 20, 6, 1, value);
    wfield("Hit Any Key to Continue", 1, 7, 0, fieldCentre, Palette[roleBoxMessage]);
    lastkey = getkey();
    wnclose(box, before);
}
