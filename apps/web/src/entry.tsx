import { startApp } from './main';

// A failed start has already shown the fatal screen and logged its error.
startApp(document.getElementById('root')).catch(() => undefined);
