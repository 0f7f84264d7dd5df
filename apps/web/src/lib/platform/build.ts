// Build constants: each build keeps only its own platform's code.

/** True in the desktop build, where the page runs inside the native window. */
export const IS_DESKTOP: boolean = import.meta.env.VITE_PLATFORM === 'desktop';

/** The build's version setting; the desktop shows the one `app_info` reports. */
export const APP_VERSION: string = import.meta.env.VITE_APP_VERSION || '0.0.0';
