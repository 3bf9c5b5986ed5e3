#pragma once
// Makes file permissions apply to the calling thread even when it runs as root: the
// capabilities that let root read and search anything (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) are taken out of the thread's effective set and put back at the end
// of the scope. Tests use it to see what a user gets for a file or folder they may not read.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class NoFileOverride {
public:
    NoFileOverride()
    {
        if (::syscall(SYS_capget, &m_head, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &m_head, lowered) == 0;
    }
    ~NoFileOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_head, m_saved);
    }
    NoFileOverride(const NoFileOverride&) = delete;
    NoFileOverride& operator=(const NoFileOverride&) = delete;
    // False when the capabilities could not be changed (then root still reads everything).
    bool active() const { return m_active || ::geteuid() != 0; }

private:
    __user_cap_header_struct m_head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};
