import { bytesToBase64, base64ToBytes } from '../../src/lib/platform';
export async function probe() {
  const LARGE = 50 * 1024 * 1024;
  const bytes = new Uint8Array(LARGE);
  for (let i = 0; i < LARGE; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  console.log(`BENCH has_toBase64 ${typeof (bytes as any).toBase64 === 'function' ? 1 : 0}`);
  console.log(`BENCH has_fromBase64 ${typeof (Uint8Array as any).fromBase64 === 'function' ? 1 : 0}`);
  let t = performance.now(); const text = bytesToBase64(bytes); console.log(`BENCH encode_ms ${performance.now() - t}`);
  t = performance.now(); const json = JSON.stringify({ cmd: 'x', args: { p: [{ $b64: text }] } }); console.log(`BENCH stringify_ms ${performance.now() - t}`);
  t = performance.now(); JSON.parse(json); console.log(`BENCH parse_ms ${performance.now() - t}`);
  t = performance.now(); base64ToBytes(text); console.log(`BENCH decode_ms ${performance.now() - t}`);
  t = performance.now(); await (window as any).__OMBRAIL__.invoke('db_size', { name: 'bench', pad: text }); console.log(`BENCH postmessage_big_ms ${performance.now() - t}`);
}
