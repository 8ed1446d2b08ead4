#pragma once

// PNG files compiled into the binary so panels render without loading anything from disk.
struct EmbeddedImage {
    const unsigned char* bytes;
    unsigned int size;
};

extern const EmbeddedImage whitePanelImage;
extern const EmbeddedImage darkPanelImage;
