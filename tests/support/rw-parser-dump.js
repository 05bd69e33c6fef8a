#!/usr/bin/env node
// Prints what rw-parser, an independent RenderWare TXD reader from npm, reads
// in a TXD file: one line per texture, tab-separated, for the tests to hold
// Korvel's own reading against. The module is looked up in RW_PARSER_DIR
// (the folder holding node_modules/rw-parser), else where tools/setup.sh
// installs it.
//
// Fields: name, platform id, raster format, D3D format (four characters, NUL
// bytes as '.'), width, height, depth, level count, alpha flag (0/1),
// compressed flag (0/1), level 0 as RGBA bytes in hexadecimal. A first line
// "#dictionary", the dictionary's device id (the struct's second 16-bit
// word, which rw-parser skips) and the version stamp of every chunk header
// rw-parser read, in hexadecimal, comma-separated.
// Exit status 1 with the parser's message on standard error when it fails.
'use strict';
const fs = require('fs');
const path = require('path');

const dir = process.env.RW_PARSER_DIR ||
  path.join(process.env.KORVEL_NPM_CACHE || '/var/cache/korvel-npm', 'rw-parser-2.0.0');
let rw;
try {
  rw = require(path.join(dir, 'node_modules', 'rw-parser'));
} catch (e) {
  process.stderr.write(`rw-parser not found under ${dir}: ${e.message}\n`);
  process.exit(3);
}
// rw-parser picks the decoder of an uncompressed level by the whole raster
// format word, so a texture with mip levels (0x8000 set) or automatic ones
// (0x1000) decodes to nothing; only the pixel format (bits 8 to 11) names it.
{
  const proto = rw.TxdParser.prototype;
  const byRasterFormat = proto.getBitmapWithRasterFormat;
  proto.getBitmapWithRasterFormat = function (rasterFormat, ...rest) {
    return byRasterFormat.call(this, rasterFormat & 0x0F00, ...rest);
  };
}
// Every chunk header rw-parser reads passes here.
const stamps = [];
{
  const proto = rw.TxdParser.prototype;
  const readHeader = proto.readSectionHeader;
  proto.readSectionHeader = function (...rest) {
    const header = readHeader.call(this, ...rest);
    stamps.push(header.versionNumber >>> 0);
    return header;
  };
}
if (process.argv.length !== 3) {
  process.stderr.write('usage: rw-parser-dump.js FILE.txd\n');
  process.exit(2);
}
try {
  const bytes = fs.readFileSync(process.argv[2]);
  const txd = new rw.TxdParser(bytes).parse();
  const device = bytes.length >= 28 ? bytes.readUInt16LE(26) : 0;
  const lines = [['#dictionary', device, stamps.map((v) => v.toString(16)).join(',')].join('\t')];
  for (const t of txd.textureDictionary.textureNatives) {
    const level0 = t.mipmaps.length ? Buffer.from(t.mipmaps[0]).toString('hex') : '';
    lines.push([
      t.textureName, t.platformId, t.rasterFormat, String(t.d3dFormat).replace(/\0/g, '.'),
      t.width, t.height, t.depth, t.mipmapCount, t.alpha ? 1 : 0, t.compressed ? 1 : 0, level0,
    ].join('\t'));
  }
  process.stdout.write(lines.map((l) => l + '\n').join(''));
} catch (e) {
  process.stderr.write(`rw-parser: ${e && e.message ? e.message : e}\n`);
  process.exit(1);
}
