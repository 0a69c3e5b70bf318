/*
 * Points to the process's recogniser without owning it; one that is never available stands in
 * while none is installed.
 */
#include "voice/SpeechRecognizer.h"

namespace {
SpeechRecognizer *installed = nullptr;
}

SpeechRecognizer::~SpeechRecognizer() {
    if (installed == this)
        installed = nullptr;
}

SpeechRecognizer &SpeechRecognizer::current() {
    static SpeechRecognizer none;
    return installed ? *installed : none;
}

void SpeechRecognizer::install(SpeechRecognizer *recognizer) {
    installed = recognizer;
}
