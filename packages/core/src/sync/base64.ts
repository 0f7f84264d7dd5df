// Byte strings travel as standard base64 with padding: on the wire, in
// stored JSON and in comment anchors.

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  // In slices, so that a large snapshot never overflows the argument list.
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
