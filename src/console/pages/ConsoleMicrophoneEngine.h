#pragma once

#include "console/pages/MicrophoneEngine.h"

namespace zelmora {

class ConsoleCore;

// The microphone pages' engine: the console core's sessions and system log.
class ConsoleMicrophoneEngine : public MicrophoneEngine {
public:
    explicit ConsoleMicrophoneEngine(ConsoleCore& core) : m_core(core) {}

    bool Running() override;
    int Reserve(const std::string& targetIds, int kind) override;
    void Start(int seat, const MicrophoneStart& start) override;
    void Stop(int seat, const std::string& targetIds) override;
    bool SessionIdle(int seat) override;
    void WriteSystemLog(const std::string& text) override;

private:
    ConsoleCore& m_core;
};

} // namespace zelmora
