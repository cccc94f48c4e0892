/* ISA-L's inflate alone on a PNG's image data, the cost the page's one pass cannot go below: the IDAT
 * chunks' data gathered into memory, then the CRC-32 of every chunk, and the zlib stream inflated into a
 * buffer of 1 MiB, once with its Adler-32 checked (crc_flag ISAL_ZLIB) and once as bare deflate. Built
 * natively or, for the figure the page meets, with emcc against the WebAssembly's own ISA-L
 * (scripts/web-build.sh builds it in build/web-deps/prefix):
 *
 *   P=build/web-deps/prefix; NODE_PATH=/usr/share/nodejs emcc -O3 -msimd128 bench/png_inflate_speed.c \
 *       -I$P/include -L$P/lib -lisal -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sENVIRONMENT=node \
 *       -sSINGLE_FILE=1 -o build/png_inflate_speed.js && node build/png_inflate_speed.js graph.png
 *   cc -O2 bench/png_inflate_speed.c -lisal -o build/png_inflate_speed && build/png_inflate_speed graph.png
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <isa-l.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static uint32_t be32(uint8_t const* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static struct inflate_state state;
static uint8_t out[1 << 20];

int main(int argc, char** argv) {
    if (argc != 2) return fprintf(stderr, "usage: png_inflate_speed PICTURE.png\n"), 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return perror(argv[1]), 1;
    fseek(f, 0, SEEK_END);
    long const n = ftell(f);
    fseek(f, 0, SEEK_SET);
    uint8_t* const file = malloc(n);
    uint8_t* const stream = malloc(n);
    if (fread(file, 1, n, f) != (size_t)n) return fprintf(stderr, "cannot read %s\n", argv[1]), 1;
    size_t stream_bytes = 0;
    for (long at = 8; at + 12 <= n; at += 12 + be32(file + at))
        if (memcmp(file + at + 4, "IDAT", 4) == 0) {
            memcpy(stream + stream_bytes, file + at + 8, be32(file + at));
            stream_bytes += be32(file + at);
        }
    double const start = now();
    uint32_t crcs = 0;
    for (long at = 8; at + 12 <= n; at += 12 + be32(file + at)) crcs ^= crc32_gzip_refl(0, file + at + 4, 4 + be32(file + at));
    printf("CRC-32 of every chunk: %.3f s (%08x)\n", now() - start, crcs);
    for (int adler = 1; adler >= 0; --adler) {
        double const t0 = now();
        isal_inflate_init(&state);
        state.crc_flag = adler ? ISAL_ZLIB : ISAL_DEFLATE;
        state.next_in = stream + (adler ? 0 : 2);  /* bare deflate: past the zlib header */
        state.avail_in = (uint32_t)(stream_bytes - (adler ? 0 : 6));
        uint64_t total = 0;
        while (state.block_state != ISAL_BLOCK_FINISH) {
            state.next_out = out;
            state.avail_out = sizeof out;
            int const rc = isal_inflate(&state);
            total += sizeof out - state.avail_out;
            if (rc != ISAL_DECOMP_OK) return fprintf(stderr, "isal_inflate failed, error %d\n", rc), 1;
        }
        double const s = now() - t0;
        printf("inflate %s: %.3f s, %llu bytes, %.0f MB/s\n", adler ? "with its Adler-32" : "as bare deflate", s,
               (unsigned long long)total, total / s / 1e6);
    }
    return 0;
}
