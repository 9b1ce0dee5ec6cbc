// Byte-range copy, content comparison and text rewriting of local files (static operations of
// KT_File), and the comparator they feed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_stat.h"
#include "core/kt_stoppable.h"
#include "platform/atomic_file.h"

namespace {

// Blocks of copies and comparisons: large enough to run at the disk's speed.
constexpr std::size_t kBlock = 1024 * 1024;
// Reads of the text rewriting.
constexpr std::size_t kTextBlock = 4096;

// A stop request ends the loop; a pause waits until it is lifted.
bool go_on(KT_Stoppable* stop) {
    // Without a stoppable nothing can interrupt the work.
    if (!stop) return true;
    if (stop->stopped()) return false;
    stop->wait_npaused();
    // The second check is needed because a stop may be requested while this thread waits out a
    // pause; without it one more block would be handled after the stop.
    return !stop->stopped();
}

// Gives the length of the next read. A size of 0 or less means no limit, so whole blocks are asked
// for. With a size of 2.5 MiB and 1 MiB blocks the calls give 1 MiB, 1 MiB, 0.5 MiB and then 0,
// and that 0 ends the caller's loop. `done` must not exceed a positive size, since a negative rest
// would turn into a huge std::size_t.
std::size_t next_block(std::int64_t size, std::int64_t done, std::size_t block) {
    if (size <= 0) return block;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(block), size - done));
}

// Turns a failed allocation into false, which the callers take into their status. The bytes stay
// uninitialised, so only what a read has filled in may be used.
bool make_buffer(std::unique_ptr<unsigned char[]>& buffer, std::size_t n) {
    try {
        buffer = std::make_unique_for_overwrite<unsigned char[]>(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The unsigned parameter keeps bytes from 0x80 up in the range std::isspace accepts; a negative
// value there would be undefined behaviour. What counts as white space follows the current C
// locale.
bool is_space_byte(unsigned char c) {
    return std::isspace(c) != 0;
}

// The frame of every rewrite: the source is read in blocks and handed to `step`, which writes
// its output through `out` and says whether it changed anything; the result replaces the file
// only when something changed, no stop came and `confirm` agrees.
class Rewrite {
public:
    Rewrite(const KT_String& path, KT_Stoppable* stop) : path_(path), stop_(stop) {}

    // Writes to the writer's descriptor directly and goes on after a partial write until all n
    // bytes are out. With n = 0 it succeeds without a system call, so a step that has no output
    // for its block may still call it.
    bool write(const unsigned char* bytes, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(writer_.fd(), bytes, n);
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as a failure, otherwise the loop could spin without
            // progress.
            if (w <= 0) return false;
            bytes += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    // The result tells whether the work went without error, not whether the file was rewritten: no
    // change, a stop and a refusal by `confirm` all give true when nothing failed. `replaced` is
    // set only after a successful commit and is otherwise left alone, so the caller has to set it
    // to false beforehand.
    template <class Step, class Finish>
    bool run(Step step, Finish finish, bool* replaced, KT_ReplaceMan* confirm) {
        KT_File source(path_, KT_String(u"rb"));
        KT_Stat st(source.open(), KT_STAT_AT);
        if (st) st = writer_.open(KT_File::native(path_));
        bool changed = false;
        bool stopped = false;
        unsigned char block[kTextBlock];
        while (st) {
            if (!go_on(stop_)) {
                stopped = true;
                break;
            }
            const std::size_t got = source.read(block, sizeof block, KT_TRANS_BINARY);
            // A read gives 0 at the end of the file and also after an error. The std::ferror check
            // after the loop tells the two apart, so a half-read source does not replace the file.
            if (got == 0) break;
            st = step(block, got, changed);
        }
        // `finish` writes what the step still holds back, so it has to run before the commit. It
        // also runs after a stop, but that output is then discarded.
        if (st) st = std::ferror(source.stream()) == 0 && finish(changed);
        if (st) st = source.close();
        // The question comes last, when the whole new text is written and the source is closed, so
        // it is asked only about a result that is ready to be committed.
        if (st && changed && !stopped && confirm) changed = confirm->confirm();
        if (!st || !changed || stopped) {
            writer_.abort();
            return st;
        }
        st = writer_.commit();
        if (st && replaced) *replaced = true;
        return st;
    }

private:
    KT_String path_;
    KT_Stoppable* stop_;
    platform::AtomicWriter writer_;
};

// One block in the kernel (copy_file_range, as cp does); false with errno when the two files
// cannot be copied that way, and the caller reads and writes instead.
bool kernel_block(int in, std::int64_t& in_at, int out, std::int64_t& out_at, std::size_t want,
                  std::size_t& got) {
    // The offsets go through local off_t copies and the caller's values advance only on success,
    // so after a failure the caller can resume exactly where the last block ended. Passing offsets
    // also leaves the descriptors' own positions alone. A result of 0 bytes is a success with
    // `got` = 0.
    off_t from = in_at;
    off_t to = out_at;
    const ssize_t n = ::copy_file_range(in, &from, out, &to, want, 0);
    if (n < 0) return false;
    got = static_cast<std::size_t>(n);
    in_at = from;
    out_at = to;
    return true;
}

}  // namespace

// ---- copy ------------------------------------------------------------------------------------

bool KT_File::copy(KT_File& src, KT_File& dst, std::int64_t src_offset, std::int64_t dst_offset,
                   std::int64_t size, std::int64_t* copied, KT_Stoppable* stop,
                   KT_ProgressMan* progress) {
    KT_Stat st(src.set_pos(src_offset) && dst.set_pos(dst_offset), KT_STAT_AT);
    std::unique_ptr<unsigned char[]> buffer;
    if (st) st = make_buffer(buffer, kBlock);
    if (!st) return false;
    if (copied) *copied = 0;
    std::int64_t done = 0;
    std::int64_t in_at = src_offset;
    std::int64_t out_at = dst_offset;
    // Bytes still in the destination stream's buffer have to reach the file before the kernel
    // writes to it past the stream; flushed later, they could overwrite copied data. If the flush
    // fails, the copy goes through the streams from the start.
    bool kernel = std::fflush(dst.stream()) == 0;
    bool stopped = false;
    while (st) {
        if (!go_on(stop)) {
            stopped = true;
            break;
        }
        const std::size_t want = next_block(size, done, kBlock);
        if (want == 0) break;
        std::size_t got = 0;
        if (kernel &&
            !kernel_block(fileno(src.stream()), in_at, fileno(dst.stream()), out_at, want, got)) {
            // The change to the streams holds for the rest of the copy. They did not move while
            // the kernel copied, so both are first placed at the offsets reached: after three full
            // blocks from offset 0 the reading goes on at 3 MiB.
            kernel = false;
            st = src.set_pos(in_at) && dst.set_pos(out_at);
            if (!st) break;
        }
        if (!kernel) {
            got = src.read(buffer.get(), want, KT_TRANS_BINARY);
            st = dst.write(buffer.get(), got) == got;
        }
        if (!st || got == 0) break;
        done += static_cast<std::int64_t>(got);
        if (progress) progress->progress(dst_offset + done);
    }
    // The streams continue after what was copied.
    if (st && kernel) st = src.set_pos(src_offset + done) && dst.set_pos(dst_offset + done);
    // After a failure `*copied` keeps the 0 set above, even though some blocks may already be in
    // the destination.
    if (!st) return false;
    if (copied) *copied = done;
    // A source that ends early fails a sized copy: with size 10 and 7 bytes left, `done` is 7 and
    // the result is false, while `*copied` still reports the 7.
    if (size > 0) st = !stopped && done == size;
    return st;
}

bool KT_File::copy(const KT_String& src, const KT_String& dst, std::int64_t src_offset,
                   std::int64_t dst_offset, std::int64_t size, KT_Stoppable* stop,
                   KT_ProgressMan* progress) {
    KT_File in(src, KT_String(u"rb"));
    // "wb" creates or empties the destination, while "r+b" keeps its content and needs an existing
    // file, so a range can be written into the middle of it.
    KT_File out(dst, KT_String(dst_offset <= 0 ? u"wb" : u"r+b"));
    KT_Stat st(in.open() && out.open(), KT_STAT_AT);
    if (st) {
        st = copy(in, out, src_offset, std::max<std::int64_t>(dst_offset, 0), size, nullptr, stop,
                  progress);
    }
    // The result of closing counts too, since bytes left in the stream's buffer may be written
    // only then.
    const bool closed = in.close() && out.close();
    if (st) st = closed;
    return st;
}

// ---- comparison ------------------------------------------------------------------------------

// With a size, both sides are compared over that range only: what follows the range on the
// right is not fed, so fragment ranges of one file compare against another file's ranges.
bool KT_File::compare(KT_File& left, KT_File& right, KT_FileComparator& cmp,
                      std::int64_t left_offset, std::int64_t right_offset, std::int64_t size,
                      KT_Stoppable* stop, KT_ProgressMan* progress) {
    KT_Stat st(left.set_pos(left_offset) && right.set_pos(right_offset), KT_STAT_AT);
    std::unique_ptr<unsigned char[]> lbuf;
    std::unique_ptr<unsigned char[]> rbuf;
    if (st) st = make_buffer(lbuf, kBlock) && make_buffer(rbuf, kBlock);
    if (!st) return false;
    std::int64_t done = 0;
    while (st && cmp.equal() && !left.end()) {
        if (!go_on(stop)) break;
        const std::size_t want = next_block(size, done, kBlock);
        if (want == 0) break;
        const std::size_t lgot = left.read(lbuf.get(), want, KT_TRANS_BINARY);
        // The right side is asked for just as many bytes as the left one gave, so both advance
        // together. If the right side gives fewer, the surplus of the left one stays pending in
        // the comparator.
        const std::size_t rgot = right.read(rbuf.get(), lgot, KT_TRANS_BINARY);
        // A failed append is an error of this call and goes into the status, whereas a difference
        // only changes the comparator's method.
        st = cmp.add(lbuf.get(), lgot, rbuf.get(), rgot);
        if (st && !cmp.compare_buffered(false)) cmp.set_method(KT_CMP_DIFFERENT);
        done += static_cast<std::int64_t>(lgot);
        if (progress) progress->progress(right_offset + done);
        if (lgot == 0) break;
    }
    while (st && cmp.equal() && size <= 0) {
        const std::size_t rgot = right.read(rbuf.get(), kBlock, KT_TRANS_BINARY);
        if (rgot == 0) break;
        st = cmp.add(nullptr, 0, rbuf.get(), rgot);
        if (st && !cmp.compare_buffered(false)) cmp.set_method(KT_CMP_DIFFERENT);
    }
    // A read error looks like the end of the data, so without this check it could pass for a
    // difference in content.
    if (st) st = std::ferror(left.stream()) == 0 && std::ferror(right.stream()) == 0;
    cmp.set_done();
    if (cmp.equal() && !cmp.compare_buffered(true)) cmp.set_method(KT_CMP_DIFFERENT);
    return st;
}

bool KT_File::compare(const KT_String& left, const KT_String& right, KT_FileComparator& cmp,
                      std::int64_t left_offset, std::int64_t right_offset, std::int64_t size,
                      KT_Stoppable* stop, KT_ProgressMan* progress) {
    KT_File l(left, KT_String(u"rb"));
    KT_File r(right, KT_String(u"rb"));
    KT_Stat st(l.open() && r.open(), KT_STAT_AT);
    if (st) st = compare(l, r, cmp, left_offset, right_offset, size, stop, progress);
    const bool closed = l.close() && r.close();
    if (st) st = closed;
    return st;
}

KT_FileComparator::KT_FileComparator(KT_CMP_METHOD method) : method_(method) {}

// The sides may grow by different amounts, because each has its own pending stream and
// compare_buffered pairs only what both hold. A null or empty block leaves its side unchanged.
bool KT_FileComparator::add(const unsigned char* src, std::size_t src_len, const unsigned char* dst,
                            std::size_t dst_len) {
    KT_Stat st(KT_STAT_INIT);
    if (src && src_len) st = src_.append(src, src_len);
    if (st && dst && dst_len) st = dst_.append(dst, dst_len);
    return st;
}

// There is no error result here, so a failed append also ends as a difference, with no report set.
// Once a difference is known, later blocks are dropped without being stored, but the closing call
// with two nulls still marks the comparison finished.
void KT_FileComparator::feed(const unsigned char* src, std::size_t src_len,
                             const unsigned char* dst, std::size_t dst_len) {
    started_ = true;
    const bool final = !src && !dst;
    if (final) finished_ = true;
    if (method_ == KT_CMP_DIFFERENT) return;
    if (!add(src, src_len, dst, dst_len) || !compare_buffered(final)) method_ = KT_CMP_DIFFERENT;
}

bool KT_FileComparator::compare_buffered(bool final) {
    std::size_t n1 = src_.length();
    std::size_t n2 = dst_.length();
    if (!final) {
        if (n1 > kLookAhead) n1 -= kLookAhead;
        if (n2 > kLookAhead) n2 -= kLookAhead;
    }
    const unsigned char* a = src_.data();
    const unsigned char* b = dst_.data();
    const bool skip_space = method_ == KT_CMP_NOSPACE || method_ == KT_CMP_NOSPACE_NOCASE;
    const bool no_case = method_ == KT_CMP_NOCASE || method_ == KT_CMP_NOSPACE_NOCASE;
    // i and j count from the start of the pending bytes and begin at 0 in each call, while
    // src_pos_ and dst_pos_ run on over the whole comparison.
    std::size_t i = 0;
    std::size_t j = 0;
    bool differ = false;
    while (i < n1 && j < n2) {
        // Skipped white space advances the positions too, so they stay true stream offsets. For "a
        // b" against "ab", i moves from 1 to 2 and then 'b' meets 'b' at j = 1.
        if (skip_space) {
            while (i < n1 && is_space_byte(a[i])) ++i, ++src_pos_;
            while (j < n2 && is_space_byte(b[j])) ++j, ++dst_pos_;
            if (i >= n1 || j >= n2) break;
        }
        // Case is folded byte by byte under the current C locale, so a letter encoded in several
        // bytes is not folded as a unit.
        const int x = no_case ? std::toupper(a[i]) : a[i];
        const int y = no_case ? std::toupper(b[j]) : b[j];
        if (x != y) {
            differ = true;
            break;
        }
        ++i, ++j, ++src_pos_, ++dst_pos_;
    }
    // Between blocks, bytes without a partner just wait for the other side. In the final call of
    // an exact comparison they mean different lengths: "abc" against "abcd" ends with i = j = 3
    // and n2 = 4.
    if (!differ && final && (i < n1 || j < n2)) differ = true;
    if (differ) {
        report_.format(u"Source file (at %s):\n%s\n\nDestination file (at %s):\n%s",
                       KT_String::format_impl(u"%I64u", src_pos_), src_.hex_dump(kLookAhead),
                       KT_String::format_impl(u"%I64u", dst_pos_), dst_.hex_dump(kLookAhead));
    }
    // The bytes gone through leave the buffers, so the next call starts with the first open pair.
    // A failed removal has to give false, because the two sides would no longer be aligned.
    const bool removed = (i == 0 || src_.remove(i)) && (j == 0 || dst_.remove(j));
    return !differ && removed;
}

// ---- rewriting -------------------------------------------------------------------------------

bool KT_File::replace(const KT_String& path, const KT_StringStd& search,
                      const KT_StringStd& replacement, bool case_sensitive, KT_Stoppable* stop,
                      bool* replaced, KT_ReplaceMan* confirm) {
    // An empty search text is refused: a match of length 0 at the start would remove nothing from
    // the pending bytes, and the loop in `flush` could not end.
    KT_Stat st(search.length() > 0, KT_STAT_AT);
    if (!st) return false;
    Rewrite rewrite(path, stop);
    KT_Stream pending(2 * kTextBlock);
    const auto* rep = reinterpret_cast<const unsigned char*>(replacement.data());
    // Writes and drops every match and what comes before it, then all but the last
    // `keep` bytes (a match may continue in the next block).
    auto flush = [&](std::size_t keep, bool& changed) {
        std::size_t at = 0;
        while (pending.find(search.data(), at, case_sensitive)) {
            // The replacement goes straight to the output and not back into the pending bytes, so
            // it is not searched again; replacing "a" by "aa" therefore ends.
            if (!rewrite.write(pending.data(), at) || !rewrite.write(rep, replacement.length()) ||
                !pending.remove(at + search.length()))
                return false;
            changed = true;
        }
        // With search "abc" and "xxab" pending, keep is 3: "x" is written and "xab" stays, so a
        // "c" at the start of the next block completes the match.
        const std::size_t out = pending.length() > keep ? pending.length() - keep : 0;
        return out == 0 || (rewrite.write(pending.data(), out) && pending.remove(out));
    };
    auto step = [&](const unsigned char* block, std::size_t n, bool& changed) {
        return pending.append(block, n) && flush(search.length(), changed);
    };
    // No further block can complete a match now, so nothing is held back.
    auto finish = [&](bool& changed) { return flush(0, changed); };
    st = rewrite.run(step, finish, replaced, confirm);
    return st;
}

bool KT_File::replace_nl(const KT_String& path, bool to_lf, KT_Stoppable* stop, bool* replaced,
                         KT_ReplaceMan* confirm) {
    Rewrite rewrite(path, stop);
    std::vector<unsigned char> out;
    bool held_cr = false;    // to LF: a CR at the end of the last block, not yet written
    unsigned char prev = 0;  // to CR LF: the byte before the block
    auto step = [&](const unsigned char* block, std::size_t n, bool& changed) {
        out.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char c = block[k];
            if (to_lf) {
                // The held CR is settled by the byte after it, also across a block end. It is
                // dropped before LF and written before anything else, so CR CR LF becomes CR LF:
                // only the CR next to the LF goes.
                if (held_cr) {
                    held_cr = false;
                    if (c == '\n')
                        changed = true;
                    else
                        out.push_back('\r');
                }
                if (c == '\r') {
                    held_cr = true;
                    continue;
                }
            } else if (c == '\n' && prev != '\r') {
                // `prev` outlives the block, so a CR LF pair split between two blocks does not get
                // a second CR.
                out.push_back('\r');
                changed = true;
            }
            out.push_back(c);
            prev = c;
        }
        return rewrite.write(out.data(), out.size());
    };
    // A CR that is the last byte of the file has no LF after it, so it is written unchanged and
    // does not count as a change.
    auto finish = [&](bool&) {
        const unsigned char cr = '\r';
        return !held_cr || rewrite.write(&cr, 1);
    };
    KT_Stat st(rewrite.run(step, finish, replaced, confirm), KT_STAT_AT);
    return st;
}

bool KT_File::replace_case(const KT_String& path, bool to_upper, KT_Stoppable* stop, bool* replaced,
                           KT_ReplaceMan* confirm) {
    Rewrite rewrite(path, stop);
    auto step = [&](const unsigned char* block, std::size_t n, bool& changed) {
        // The output is as long as the input, and `run` hands over at most kTextBlock bytes, so
        // this array is large enough.
        unsigned char out[kTextBlock];
        for (std::size_t k = 0; k < n; ++k) {
            const int c = to_upper ? std::toupper(block[k]) : std::tolower(block[k]);
            out[k] = static_cast<unsigned char>(c);
            // Comparing the bytes keeps a file that already has the wanted case from being
            // rewritten.
            if (out[k] != block[k]) changed = true;
        }
        return rewrite.write(out, n);
    };
    auto finish = [](bool&) { return true; };
    KT_Stat st(rewrite.run(step, finish, replaced, confirm), KT_STAT_AT);
    return st;
}
