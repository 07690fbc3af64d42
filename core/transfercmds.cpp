/*
 * Runs the download, upload and last-download-info commands against the interface. download asks
 * first, checks the link, and shows a wait box that downloadevents updates with a percentage. It
 * then records the last download and, when the link failed or rows were not sent, shows a report
 * box. The report shows at most six of the rows not sent, and F4 opens all of them in a scrolling
 * picklist. upload takes the same path without the question or the report. Each command notes
 * currentWindow and closes its boxes back to it.
 */
#include "core/transfercmds.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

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
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// This is the width of the report box and of each picklist item.
constexpr int BoxWidth = 64;
// At most this many rows not sent are shown in the report itself.
constexpr int ShortList = 6;

// Breaks a sentence into lines of the box's width at blanks.
std::vector<std::string> wrapped(std::string_view text) {
    std::vector<std::string> lines;
    while (text.size() > std::size_t(BoxWidth - 2)) {
        // The line breaks at the last blank within 62 characters, and that blank is dropped. A
        // 70-character text with a blank at 58 gives a line of 58 characters and a remainder of
        // 11.
        std::size_t cut = text.rfind(' ', std::size_t(BoxWidth - 2));
        if (cut == std::string_view::npos || cut == 0) cut = std::size_t(BoxWidth - 2);
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(std::min(text.size(), cut + 1));
    }
    // The remainder is added even when it is empty.
    lines.emplace_back(text);
    return lines;
}

// The whole list of what was not sent, to scroll through.
void showskipped(const std::vector<std::string>& skipped) {
    // Each item fills a fixed 64-byte slot: shorter text is blank-padded and longer text is cut.
    // The vector must live until picklist returns.
    std::vector<char> items(skipped.size() * BoxWidth, ' ');
    for (std::size_t i = 0; i < skipped.size(); ++i)
        std::copy_n(skipped[i].begin(), std::min<std::size_t>(skipped[i].size(), BoxWidth),
                    items.begin() + std::ptrdiff_t(i * BoxWidth));
    PickList list;
    list.items = items.data();
    list.count = std::int16_t(skipped.size());
    list.itemSize = BoxWidth;
    list.width = BoxWidth;
    // The list is at most 15 rows tall.
    list.height = std::uint8_t(std::min<std::size_t>(skipped.size() + 1, 15));
    list.frameFlags = 0x802;
    list.placement = 1;
    list.windowMode = 2;
    list.title = " Not Sent ";
    lastkey = 0;
    picklist(list, 0);
}

// After a download that reached the interface: what it holds now and, row by row, what
// the panes show that it did not get and why, in the words of --schedule. A download
// that sent every row says nothing, as before.
void downloadreport(const DownloadResult& result) {
    // Failure is judged by linkstatus, not by the result.
    const bool failed = linkstatus < 0;
    const std::vector<std::string> skipped = skipped_rows();
    if (!failed && skipped.empty()) return;

    std::vector<std::string> summary;
    if (failed) {
        summary = wrapped("Stopped " + downloadstopped(result) + ".");
    } else {
        // The same stored count is given as both sent and held.
        const std::string n = std::to_string(result.stored);
        summary.push_back(n + (result.stored == 1 ? " event" : " events") + " sent; the interface holds " + n +
                          " now.");
    }
    const bool headline = failed || result.toomany();
    const int listed = std::min<int>(int(skipped.size()), ShortList);
    const bool more = int(skipped.size()) > listed;
    // With one summary line and 3 rows not sent and no headline, the height is 0+1+2, plus 1+3,
    // which is 7. The prompt then falls on row 7, after one blank row.
    int height = (headline ? 1 : 0) + int(summary.size()) + 2;
    if (!skipped.empty()) height += 1 + listed;

    Window* const before = currentWindow;
    Window* const box = wnopen2(BoxWidth, height, 2, 1, 1, " Download ");
    // If the box cannot open, no report is shown.
    if (!box) return;
    setcursor(0, 0);
    int y = 1;
    if (headline) wfield(failed ? TransferError : TooManyEvents, 1, y++, 0, fieldCentre, Palette[roleErrors]);
    for (const std::string& line : summary) wputs(line, 2, y++, 0, Palette[roleBoxField]);
    if (!skipped.empty()) {
        wputs("Not sent (" + std::to_string(skipped.size()) + "):", 2, y++, 0, Palette[roleBoxLabel]);
        for (int i = 0; i < listed; ++i) wputs(skipped[std::size_t(i)], 2, y++, BoxWidth - 2, Palette[roleBoxField]);
    }
    ++y;
    wfield(more ? "F4: Whole List    Any Other Key to Continue" : "Hit Any Key to Continue", 1, y, 0, fieldCentre,
           Palette[roleBoxMessage]);
    lastkey = getkey();
    // F4 opens the whole list only when some rows were left out of the box.
    if (more && lastkey == keyF4) showskipped(skipped);
    wnclose(box, before);
    lastkey = 0;
}

}  // namespace

void download() {
    if (!askyesno(DownloadQuestion, 1, 0)) return;
    // The download stops silently when the link cannot be readied.
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const wait = waitmsg(0, DownloadWait);
    DownloadHooks hooks;
    hooks.basesent = refreshclock;
    // Each progress percentage updates the open wait box.
    hooks.progress = [](int percent) { waitmsg(percent); };
    const DownloadResult result = downloadevents(hooks);
    // The download is recorded whether or not it succeeded, before the wait box closes.
    keep_last_download_record();
    wnclose(wait, before);
    if (!result.opened) {
        // When the transfer never opened, an error is shown only if the link reports a failure.
        if (linkstatus < 0) showmsg(linkerrortext(TransferError), Palette[roleErrors]);
        return;
    }
    downloadreport(result);
}

void upload() {
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const wait = waitmsg(-1, UploadWait);
    const bool ok = uploadevents();
    keep_last_download_record();
    wnclose(wait, before);
    // The upload error carries the link's own error text.
    if (!ok) showmsg(linkerrortext(UploadError), Palette[roleErrors]);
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

    // The fourth byte stays zero after the three characters of the count.
    std::array<char, 4> count{};
    // NumBlankZeros gives a three-character field, which is then left-justified in place.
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
    // Each value starts at column 20, in a field 8 wide.
    wputs(file, 20, 2, 8, value);
    wputs(downloaded, 20, 3, 8, value);
    wputs(sunDate, 20, 4, 8, value);
    wputs(std::string_view(count.data(), 3), 20, 5, 3, value);
    // A download that failed on the way: the count is what the interface acknowledged.
    if (config.get(lastDownloadFailed) == DownloadFailedMark)
        wputs(FailedMark, 24, 5, int(FailedMark.size()), Palette[roleErrors]);
    // The batch mode is shown as its single stored character.
    wputs(std::string_view(&batch, 1), 20, 6, 1, value);
    wfield("Hit Any Key to Continue", 1, 7, 0, fieldCentre, Palette[roleBoxMessage]);
    // Any key closes the box.
    lastkey = getkey();
    wnclose(box, before);
}
