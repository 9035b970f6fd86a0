#!/usr/bin/env python3
# Writes the seed corpus: byte 0 the wrapping (0 whole file, 1 gzip, 2 PKZIP), byte 1
# the read-size seed, then deflate data or a whole file. corpus/no-end-code is kept as
# a fuzz run found it: 1,249 bytes of a block without an end-of-block code that give
# over a megabyte before they fail, more than the target once allowed.
import gzip, io, os, zipfile, zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
os.makedirs(here, exist_ok=True)
text = b''.join(b'the key ring of the message %d, signed\n' % i for i in range(40))

def raw(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()

def write(name, body):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(body)

write('dynamic', bytes([1, 7]) + raw(text))
write('fixed', bytes([1, 3]) + raw(text[:300], 6, zlib.Z_FIXED))
write('stored', bytes([2, 9]) + raw(os.urandom(0) + bytes(range(256)) * 2, 0))
write('runs', bytes([1, 1]) + raw(b'a' * 3000 + b'ab' * 500 + b'abcdefg' * 100, 9, zlib.Z_RLE))
write('huffman', bytes([2, 5]) + raw(text[:800], 6, zlib.Z_HUFFMAN_ONLY))
buf = io.BytesIO()
with gzip.GzipFile(filename='name.txt', mode='wb', fileobj=buf, mtime=0) as g:
    g.write(text[:500])
write('gzipfile', bytes([0, 2]) + buf.getvalue())
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('a.txt', text[:400])
    z.writestr('b.txt', text[400:600])
write('zipfile', bytes([0, 4]) + buf.getvalue())
