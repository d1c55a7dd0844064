#pragma once

// Finds, decodes and scales the pictures that notes show inline.
class ImageLoader
{
public:
    ImageLoader() = delete;

    // Decodes a tiny PNG, JPEG and SVG so Qt loads its image plugins before
    // the first note with pictures opens. Safe on any thread.
    static void warm_up();
};
