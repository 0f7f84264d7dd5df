/** The account's device list in the query cache, shared by the security and sync pages. */
export const DEVICES_KEY = ['devices'] as const;

/** The QR code's width and height, in pixels. */
export const QR_SIZE = 184;
