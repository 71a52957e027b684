// The start frame shared by the play and record engines: match lists,
// synchronous waits and the failure exit.
#include "engine.h"

namespace vcx {

// Links the wanted events into one list, skipping negative ones. With evt2 = -1, node 0 points
// straight to node 2. The nodes lie inside this object, so it must stay in place while the list is
// registered.
void Start::match(long evt1, long evt2, long errevt) {
    long evts[3] = {evt1, evt2, errevt};
    KQ_MATCH *prev = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (evts[i] < 0)
            continue;
        nodes_[i] = KQ_MATCH{};
        nodes_[i].mt_dev = dev_;
        nodes_[i].mt_evt = evts[i];
        if (prev)
            prev->mt_next = &nodes_[i];
        else
            list_ = &nodes_[i];
        prev = &nodes_[i];
    }
}

int Start::register_match() {
    if (_kq_addatomicmatch(&list_) != 0)
        return -1;
    registered_ = true;
    return 0;
}

// The flag makes a second call harmless, so the exits may withdraw without knowing whether a match
// was registered.
void Start::withdraw() {
    if (registered_)
        _kq_delatomicmatch(&list_);
    registered_ = false;
}

int Start::wait(long errevt, bool check_lasterr) {
    EV_EBLK eb{};
    if (kq_waitsync(&list_, &eb, 0, -1) == -1)
        return fail(EVC_SYSTEM);
    free_evdata(&eb);
    // The error event leaves the last error alone; only a failed wait sets EVC_SYSTEM.
    if (static_cast<long>(eb.ev_event) == errevt)
        return fail();
    withdraw();
    // The operation has ended by now, so this -1 skips the failure exit: the channel is not given
    // back and the last error stays readable.
    if (check_lasterr && ATDV_LASTERR(dev_) != 0)
        return -1;
    vc_set_lasterr(dev_, 0);
    return 0;
}

// Usable at any stage of a start: devp may still be null, and the channel is given back only if
// claimed is set.
int Start::fail(int code) {
    if (code >= 0)
        vc_set_lasterr(dev_, code);
    if (devp) {
        if (send_)
            set_send_state(devp, VC_SEND_IDLE);
        else
            set_rcv_state(devp, VC_RCV_IDLE);
    }
    if (claimed)
        give_back(dev_);
    op_end(dev_);
    withdraw();
    return -1;
}

int Start::bind() {
    // The order matters: attr_of needs the record that devrec_of finds.
    if (claim(dev_) == -1 || !(devp = devrec_of(dev_, &handle)) || !(attr = attr_of(devp))) {
        vc_set_lasterr(dev_, EVC_BADDEV);
        return -1;
    }
    return 0;
}

bool refused_chain(int dev, const VC_IOTT *first, const VC_XPB *xpbp, bool fsk) {
    // Only the first entry is tested for WAVE from memory; the check for endless memory entries
    // walks the chain.
    bool wave_from_memory = !fsk && (first->io_type & IO_MEM) && xpbp && xpbp->wFileFormat == FILE_FORMAT_WAVE;
    if (!wave_from_memory && !chain_has_unbounded_memory(first))
        return false;
    vc_set_lasterr(dev, EVC_BADIOTT);
    return true;
}

unsigned char *record_cmd(unsigned handle, unsigned reccnt, unsigned short mode, int slot2) {
    unsigned char *cmd = vc_getfreecmd(MT_BULK, MC_RECORD, handle, 1, 0);
    put_u16le(cmd, KVD_WORD10, 2);
    vc_setreply(cmd, 0, RL_KIND_LONG, KV_RECORD, 1);
    put_u32le(cmd, kOffCount, reccnt);
    cmd[KVD_CMD] = CMD_RECORD;
    put_u16le(cmd, kOffMode, static_cast<std::uint16_t>(mode & 0x7FFF));
    cmd[kOffToneLen] = vc_tonelen;
    // A slot2 of 0x0123 is stored as 0x23, then 0x01.
    if (slot2) {
        cmd[kOffSlotLo] = static_cast<unsigned char>(slot2 & 0xFF);
        cmd[kOffSlotHi] = static_cast<unsigned char>((slot2 >> 8) & 0xFF);
    }
    return cmd;
}

int claim_state(int dev, unsigned short want, int fail_code) {
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, want, &prev) != 0) {
        // A negative fail_code keeps the error the claim itself left.
        if (fail_code >= 0)
            vc_set_lasterr(dev, fail_code);
        return -1;
    }
    if (prev != CS_IDLE) {
        vc_set_lasterr(dev, EVC_BUSY);
        return -1;
    }
    return 0;
}

}  // namespace vcx
