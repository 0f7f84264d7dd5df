/**
 * The product's name. Messages never hold it: they take it as the argument
 * `{app}`, which callers fill with this constant.
 */
export const APP_NAME = 'Ombrail';
